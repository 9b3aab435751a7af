#include "tests/glasses/heap_probe.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> gAllocations{0};
void count() { gAllocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator tells of each block it hands out (not of those
// it refuses).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
namespace {
const int gHooked = __sanitizer_install_malloc_and_free_hooks([](const volatile void*, std::size_t) { count(); },
                                                              [](const volatile void*) {});
}  // namespace
#else
// Every entry of the C allocator, which the routines' buffers and the C++
// allocations of the program come from, counted on its way in.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

__attribute__((visibility("default"))) void* malloc(std::size_t n) {
  count();
  return __libc_malloc(n);
}
__attribute__((visibility("default"))) void* calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void* realloc(void* p, std::size_t n) {
  count();
  return __libc_realloc(p, n);
}
__attribute__((visibility("default"))) void* aligned_alloc(std::size_t alignment, std::size_t n) {
  count();
  return __libc_memalign(alignment, n);
}
}
#endif

#ifdef __SANITIZE_ADDRESS__
// A refused huge allocation answers null instead of ending the program, and
// fresh blocks are filled with 0xBE.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1:malloc_fill_byte=190:max_malloc_fill_size=1048576";
}
#endif

namespace glassestest {

long heapAllocations() { return gAllocations.load(); }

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
