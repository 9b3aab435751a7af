#include "tests/glasses/heap_probe.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gArrayAllocations{0};
}  // namespace

// Array forms only, all on malloc and free, so they pair with each other
// under the sanitizer too. Exported so that every module of the program
// uses them.
__attribute__((visibility("default"))) void* operator new[](std::size_t size) {
  gArrayAllocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  gArrayAllocations.fetch_add(1);
  return std::malloc(size == 0 ? 1 : size);
}
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

#ifdef __SANITIZE_ADDRESS__
// A refused huge allocation answers null instead of ending the program, and
// fresh blocks are filled with 0xBE.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1:malloc_fill_byte=190:max_malloc_fill_size=1048576";
}
#endif

namespace glassestest {

long arrayAllocations() { return gArrayAllocations.load(); }

#ifdef __SANITIZE_ADDRESS__
PoisonedHeap::PoisonedHeap(uint8_t) : poison_(190) {}
PoisonedHeap::~PoisonedHeap() = default;
#else
// glibc fills fresh blocks with the complement of the perturb byte (blocks
// past its per-thread cache, above about 1 KiB).
PoisonedHeap::PoisonedHeap(uint8_t seed) : poison_(static_cast<uint8_t>(seed ^ 0xFF)) {
  mallopt(M_PERTURB, seed);
}
PoisonedHeap::~PoisonedHeap() { mallopt(M_PERTURB, 0); }
#endif

}  // namespace glassestest
