// The history's memory: an allocation that fails at any of the history's
// frames leaves nothing behind, a refused mapping of a large frame falls back
// to the C allocator, and frames never written cost no memory. Replaces the C
// allocator's calloc and free and the system's mmap and munmap for the whole
// process, so it runs in a program of its own, and in the optimised build
// only (the sanitizer builds bring their own allocators).

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/host/plugin_host.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QOV_WATCH_ALLOCATIONS 0
#else
#define QOV_WATCH_ALLOCATIONS 1
#endif

#if QOV_WATCH_ALLOCATIONS
namespace {

// calloc calls for exactly gWatchedBytes bytes are counted, the one numbered
// gFailAt (from 0) fails, and the blocks they hand out are kept until freed.
std::atomic<std::size_t> gWatchedBytes{0};
std::atomic<long> gFailAt{-1};
std::atomic<long> gWatchedCalls{0};
std::atomic_flag gLock = ATOMIC_FLAG_INIT;
std::array<void*, 1024> gLive{};

struct Locked {
  Locked() {
    while (gLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { gLock.clear(std::memory_order_release); }
};

int liveBlocks() {
  Locked lock;
  int n = 0;
  for (void* p : gLive) n += p != nullptr;
  return n;
}

// mmap calls of gWatchedBytes or more are counted, the one numbered
// gMapFailAt (from 0) fails; gMappedBytes is what they mapped less what
// munmap has since released of it.
std::atomic<long> gMapFailAt{-1};
std::atomic<long> gMapCalls{0};
std::atomic<long> gMappedBytes{0};
struct Range {
  std::uintptr_t begin, end;
};
std::array<Range, 1024> gMapped{};

}  // namespace

extern "C" {
void* __libc_calloc(std::size_t, std::size_t);
void __libc_free(void*);

void* calloc(std::size_t n, std::size_t size) {
  const std::size_t watched = gWatchedBytes.load(std::memory_order_relaxed);
  if (watched == 0 || n * size != watched) return __libc_calloc(n, size);
  if (gWatchedCalls.fetch_add(1) == gFailAt.load()) return nullptr;
  void* p = __libc_calloc(n, size);
  Locked lock;
  for (void*& slot : gLive) {
    if (slot == nullptr) {
      slot = p;
      break;
    }
  }
  return p;
}

// The build hides what no header declares visible: these must reach the plug-in.
[[gnu::visibility("default")]] void* mmap(void* address, std::size_t length, int protection, int flags, int fd,
                                          off_t offset) noexcept {
  const std::size_t watched = gWatchedBytes.load(std::memory_order_relaxed);
  const bool watch = watched != 0 && length >= watched;
  if (watch && gMapCalls.fetch_add(1) == gMapFailAt.load()) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  const long p = ::syscall(SYS_mmap, address, length, protection, flags, fd, offset);
  if (watch && p != -1) {
    gMappedBytes += long(length);
    Locked lock;
    for (Range& r : gMapped) {
      if (r.begin == r.end) {
        r = {std::uintptr_t(p), std::uintptr_t(p) + length};
        break;
      }
    }
  }
  return p == -1 ? MAP_FAILED : reinterpret_cast<void*>(p);
}

[[gnu::visibility("default")]] int munmap(void* address, std::size_t length) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  {
    Locked lock;
    for (const Range& r : gMapped) {
      // A trimmed range may be mapped again: count each release once.
      if (a >= r.begin && a < r.end) {
        gMappedBytes -= long(length);
        break;
      }
    }
  }
  return int(::syscall(SYS_munmap, address, length));
}

void free(void* p) {
  if (p != nullptr && gWatchedBytes.load(std::memory_order_relaxed) != 0) {
    Locked lock;
    for (void*& slot : gLive) {
      if (slot == p) slot = nullptr;
    }
  }
  __libc_free(p);
}
}
#endif

namespace {

[[maybe_unused]] const char* const kNames[] = {"Qov3DScratch2", "Qov3DScratch1"};

[[maybe_unused]] std::string pathOf(const std::string& name) { return std::string(QOV_PLUGIN_DIR) + "/" + name + ".so"; }

[[maybe_unused]] long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// 1080p history is 1 GB of address space, but the pages of a frame not yet
// written are never touched: an instance costs a few frames of memory.
TEST(HistoryMemory, FramesNotYetWrittenCostNoMemory) {
#if !QOV_WATCH_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
#else
  constexpr uint32_t W = 1920, H = 1080;
  constexpr long kFrameBytes = long{W} * H * 4;
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    testhost::Plugin plugin(pathOf(name));
    const long before = residentBytes();
    void* inst = plugin.instantiate(W, H, shell::kBitDepth32);
    ASSERT_NE(inst, nullptr);
    const long grown = residentBytes() - before;
    EXPECT_LT(grown, 8 * kFrameBytes) << grown / (1 << 20) << " MiB resident for " << 128 * kFrameBytes / (1 << 20)
                                      << " MiB of history";
    plugin.deInstantiate(inst);
  }
#endif
}

// The set-up stops at the first frame it cannot have (the 128 of the history
// and the blank one read in place of those not yet written) and releases
// every one it had; the shell then answers failure.
TEST(HistoryMemory, AFailureAtAnyHistoryFrameLeavesNothingBehind) {
#if !QOV_WATCH_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer's allocator is not replaced";
#else
  constexpr uint32_t W = 13, H = 11;
  for (const char* name : kNames) {
    testhost::Plugin plugin(pathOf(name));
    for (uint32_t bpp : {3u, 4u}) {
      SCOPED_TRACE(::testing::Message() << name << " x " << bpp);
      const uint32_t depth = bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24;
      gWatchedBytes = std::size_t{W} * H * bpp;
      for (long failing = 0; failing < 129; ++failing) {
        gWatchedCalls = 0;
        gFailAt = failing;
        EXPECT_EQ(plugin.instantiate(W, H, depth), nullptr) << "history frame " << failing;
        EXPECT_EQ(gWatchedCalls.load(), failing + 1) << "history frame " << failing;
        ASSERT_EQ(liveBlocks(), 0) << "history frame " << failing;
      }
      gFailAt = -1;
      gWatchedCalls = 0;
      void* inst = plugin.instantiate(W, H, depth);
      ASSERT_NE(inst, nullptr);
      EXPECT_GE(liveBlocks(), 129);
      EXPECT_EQ(plugin.deInstantiate(inst), 0u);
      EXPECT_EQ(liveBlocks(), 0);
      gWatchedBytes = 0;
    }
  }
#endif
}

// Frames of 2 MiB or more, the history's and the blank one, are mapped from
// the system. A refused mapping falls back to the C allocator; when that
// fails too, the set-up releases every mapping and block it had, whichever
// frame it stopped at.
TEST(HistoryMemory, ARefusedMappingFallsBackAndAFailedFallbackLeavesNothingBehind) {
#if !QOV_WATCH_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer's allocator is not replaced";
#else
  constexpr uint32_t W = 1024, H = 700;
  const auto reset = [](long mapFailAt, long failAt) {
    gMapCalls = 0;
    gMapFailAt = mapFailAt;
    gWatchedCalls = 0;
    gFailAt = failAt;
    gMapped = {};
    gMappedBytes = 0;
  };
  for (const char* name : kNames) {
    testhost::Plugin plugin(pathOf(name));
    for (uint32_t bpp : {3u, 4u}) {
      const uint32_t depth = bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24;
      gWatchedBytes = std::size_t{W} * H * bpp;
      // The shell's frame-sized buffers.
      int blocks = 0;
      {
        SCOPED_TRACE(::testing::Message() << name << " x " << bpp << ", nothing refused");
        reset(-1, -1);
        void* inst = plugin.instantiate(W, H, depth);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(gMapCalls.load(), 129);
        blocks = liveBlocks();
        EXPECT_EQ(plugin.deInstantiate(inst), 0u);
        EXPECT_EQ(gMappedBytes.load(), 0);
        EXPECT_EQ(liveBlocks(), 0);
      }
      for (long refused : {0L, 1L, 63L, 64L, 127L, 128L}) {
        SCOPED_TRACE(::testing::Message() << name << " x " << bpp << ", mapping " << refused << " refused");
        reset(refused, -1);
        void* inst = plugin.instantiate(W, H, depth);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(liveBlocks(), blocks + 1);  // and the fallback frame
        EXPECT_EQ(plugin.deInstantiate(inst), 0u);
        EXPECT_EQ(gMappedBytes.load(), 0);
        EXPECT_EQ(liveBlocks(), 0);

        reset(refused, 0);
        EXPECT_EQ(plugin.instantiate(W, H, depth), nullptr);
        EXPECT_EQ(gMapCalls.load(), refused + 1);
        EXPECT_EQ(gMappedBytes.load(), 0);
        EXPECT_EQ(liveBlocks(), 0);
      }
      reset(-1, -1);
      gWatchedBytes = 0;
    }
  }
#endif
}

}  // namespace
