// Frames after an instance's first allocate nothing. Counts every allocation
// the process makes through the C allocator, which the plug-in's own
// allocations reach; the sanitizer builds replace the allocator (the thread
// sanitizer's would call ours before it is ready), so the count runs in the
// optimised build only.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/shipped.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QOV_COUNT_ALLOCATIONS 0
#else
#define QOV_COUNT_ALLOCATIONS 1
#endif

#if QOV_COUNT_ALLOCATIONS
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
void count() {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n) {
  count();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  count();
  return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
  count();
  return __libc_memalign(alignment, n);
}
}
#endif

namespace {

// The shell's test deliverable and every shipped one.
[[maybe_unused]] std::vector<std::string> deliverables() {
  std::vector<std::string> all{QOV_TEST_SHELL_SO};
  for (std::string& path : testsupport::shippedDeliverables()) all.push_back(std::move(path));
  return all;
}

TEST(Allocations, FramesAfterTheFirstAllocateNothing) {
#if !QOV_COUNT_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
  constexpr int W = 64, H = 36;
  for (const std::string& path : deliverables()) {
    testhost::Plugin plugin(path);
    const auto inputType = uint32_t(plugin.parameterIndex("3D Input Type"));
    const auto outputType = uint32_t(plugin.parameterIndex("3D Output Type"));
    for (int bpp : {3, 4}) {
      void* inst = plugin.instantiate(W, H, bpp == 4 ? 2 : 1);
      ASSERT_NE(inst, nullptr) << path;
      plugin.setParameter(inst, 0, 0.3f);
      plugin.setParameter(inst, inputType, 0.15f);
      std::vector<uint8_t> frame(W * H * bpp, 77), output(frame.size());
      void* inputs[] = {frame.data()};
      // Built once: the host's own bookkeeping must not count.
      const shell::ProcessFrameCopyStruct copy{1, inputs, output.data()};
      for (float out : {0.0f, 0.03f, 0.35f, 0.95f}) {  // frames, side by side, red-cyan, ChromaDepth
        plugin.setParameter(inst, outputType, out);
        ASSERT_EQ(plugin.processFrame(inst, frame.data()), 0u);  // the records take their buffers
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < 5; ++i) {
          plugin.processFrame(inst, frame.data());
          plugin.callPointer(shell::kProcessFrameCopy, &copy, inst);
        }
        gCounting = false;
        EXPECT_EQ(gAllocations.load(), 0) << path << ", " << bpp << " bytes, output " << out;
      }
      plugin.deInstantiate(inst);
    }
  }
#endif
}

}  // namespace
