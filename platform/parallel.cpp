#include "platform/parallel.h"

#include <linux/futex.h>
#include <omp.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a waiting thread spins before it sleeps. Waking a sleeping thread
// costs tens to hundreds of microseconds, so on an idle machine the team
// spins through the gaps between the loops of a frame. On a busy machine a
// spinning thread takes the core of a thread that has work, perhaps one of
// ours: once a waiting thread finds it was descheduled while it spun (a
// scheduler slice, not an interrupt), waits spin only briefly until the
// machine has looked idle for a while.
constexpr auto kLongSpin = std::chrono::microseconds(1000);
constexpr auto kShortSpin = std::chrono::microseconds(20);
constexpr auto kDescheduled = std::chrono::microseconds(1000);
constexpr auto kBusyMemory = std::chrono::milliseconds(100);

std::atomic<Clock::rep> gBusyUntil{0};

// Bumped when a call into the library ends: the team's threads stop spinning
// for a loop that will not come before the host calls again.
std::atomic<uint32_t> gRests{0};

// A word that threads wait on until a condition holds, and that the thread
// making the condition true bumps. Sleepers are counted so that a bump makes
// a system call only when somebody sleeps.
struct alignas(64) WaitWord {
  std::atomic<uint32_t> value{0};
  std::atomic<uint32_t> sleepers{0};

  void bump() {
    value.fetch_add(1);
    if (sleepers.load() != 0) {
      ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
  }

  template <class Done>
  void waitUntil(const Done& done) {
    if (spin(done)) return;
    sleepers.fetch_add(1);
    for (;;) {
      const uint32_t seen = value.load();
      if (done()) break;
      ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    }
    sleepers.fetch_sub(1);
  }

 private:
  // True when the condition came true while spinning.
  template <class Done>
  static bool spin(const Done& done) {
    const uint32_t rests = gRests.load(std::memory_order_relaxed);
    auto last = Clock::now();
    const bool busy = last.time_since_epoch().count() < gBusyUntil.load(std::memory_order_relaxed);
    const auto until = last + (busy ? kShortSpin : kLongSpin);
    for (;;) {
      for (int i = 0; i < 64; ++i) {
        if (done()) return true;
        __builtin_ia32_pause();
      }
      const auto now = Clock::now();
      if (now - last > kDescheduled) {
        gBusyUntil.store((now + kBusyMemory).time_since_epoch().count(), std::memory_order_relaxed);
        return false;
      }
      if (now > until || gRests.load(std::memory_order_relaxed) != rests) return false;
      last = now;
    }
  }
};

// Block `index` of `blocks` contiguous blocks of nearly equal length, the
// first ones one iteration longer.
void runBlock(const detail::Loop& loop, int index, int blocks) {
  const int64_t count = loop.end - loop.begin;
  const int64_t base = count / blocks, longer = count % blocks;
  const int64_t first = loop.begin + base * index + std::min<int64_t>(index, longer);
  const int64_t last = first + base + (index < longer ? 1 : 0);
  if (first < last) loop.run(loop.body, first, last);
}

// The library's team. A thread of its own (the pilot) opens the parallel
// region and is its thread 0; the region's threads are the helpers. A caller
// posts one loop at a time, runs the first block itself, as the thread that
// starts a parallel loop does, and waits for the helpers to finish theirs.
// The region stays open, its threads asleep between calls, until a caller
// asks for a different number of threads.
class Team {
 public:
  // A loop started from the caller's own block runs where it is started, as
  // one started from a helper's block does (that one is inside the region).
  bool runningABlock() const { return blockRunner_.load() == std::this_thread::get_id(); }

  void run(const detail::Loop& loop, int threads) {
    std::lock_guard<std::mutex> lock(callers_);
    if (!startPilot()) return loop.run(loop.body, loop.begin, loop.end);
    openFor(threads - 1);
    const int helpers = size_.load();
    loop_ = loop;
    closing_ = false;
    pending_.store(helpers);
    commands_.bump();
    blockRunner_.store(std::this_thread::get_id());
    runBlock(loop, 0, helpers + 1);
    blockRunner_.store(std::thread::id());
    done_.waitUntil([&] { return pending_.load() == 0; });
  }

 private:
  bool startPilot() {
    if (pilotStarted_) return true;
    if (pilotFailed_) return false;
    try {
      std::thread([this] { pilot(); }).detach();
      pilotStarted_ = true;
    } catch (const std::system_error&) {
      pilotFailed_ = true;
    }
    return pilotStarted_;
  }

  // Makes the open region the one asked for `helpers` threads; the runtime
  // may give it fewer.
  void openFor(int helpers) {
    if (size_.load() != 0 && requested_ == helpers) return;
    if (size_.load() != 0) {
      closing_ = true;
      commands_.bump();
      done_.waitUntil([&] { return size_.load() == 0; });
    }
    requested_ = helpers;
    opens_.bump();
    done_.waitUntil([&] { return size_.load() != 0; });
  }

  void pilot() {
    uint32_t seen = 0;
    for (;;) {
      opens_.waitUntil([&] { return opens_.value.load() != seen; });
      seen = opens_.value.load();
#pragma omp parallel num_threads(requested_)
      {
        // No command can come before the size is published below.
        const uint32_t start = commands_.value.load();
#pragma omp barrier
        if (omp_get_thread_num() == 0) {
          size_.store(omp_get_num_threads());
          done_.bump();
        }
        serve(start);
      }
      size_.store(0);
      done_.bump();
    }
  }

  void serve(uint32_t seen) {
    for (;;) {
      commands_.waitUntil([&] { return commands_.value.load() != seen; });
      seen = commands_.value.load();
      if (closing_) break;
      const int helpers = omp_get_num_threads();
#pragma omp for schedule(static) nowait
      for (int b = 1; b <= helpers; ++b) runBlock(loop_, b, helpers + 1);
      if (pending_.fetch_sub(1) == 1) done_.bump();
    }
  }

  std::mutex callers_;
  bool pilotStarted_ = false;
  bool pilotFailed_ = false;
  int requested_ = 0;         // helpers asked of the open region
  WaitWord opens_;            // bumped to ask the pilot for a region
  WaitWord commands_;         // bumped for each loop, and to close the region
  WaitWord done_;             // bumped when a loop ends, a region opens or a region closes
  std::atomic<int> size_{0};  // helpers of the open region, 0 when none is open
  alignas(64) std::atomic<int> pending_{0};
  detail::Loop loop_{};
  bool closing_ = false;
  std::atomic<std::thread::id> blockRunner_{};
};

// Never destroyed: the team's threads may still wait on it while the process
// exits. A child of fork has none of the parent's threads, so it starts anew.
Team* gTeam = nullptr;
std::once_flag gTeamOnce;

Team& team() {
  std::call_once(gTeamOnce, [] {
    gTeam = new Team;
    ::pthread_atfork(nullptr, nullptr, [] { gTeam = new Team; });
  });
  return *gTeam;
}

std::atomic<bool> gTeamForEveryLoop{false};

}  // namespace

namespace detail {

bool setTeamForEveryLoop(bool on) { return gTeamForEveryLoop.exchange(on); }

void runLoop(const Loop& loop, int64_t bytes) {
  const bool small = loop.end - loop.begin < 2 || (bytes < kParallelBytes && !gTeamForEveryLoop.load());
  const int threads = small || omp_in_parallel() ? 1 : omp_get_max_threads();
  if (threads <= 1 || team().runningABlock()) return loop.run(loop.body, loop.begin, loop.end);
  team().run(loop, threads);
}

}  // namespace detail

void restTeam() { gRests.fetch_add(1, std::memory_order_relaxed); }

void parallelCopy(const void* source, void* const* destinations, int count, std::size_t bytes) {
  // Blocks small enough to share a frame among the threads, large enough that
  // a small image stays one plain copy.
  constexpr std::size_t kBlock = std::size_t{1} << 19;
  const auto* from = static_cast<const uint8_t*>(source);
  const int64_t blocks = static_cast<int64_t>((bytes + kBlock - 1) / kBlock);
  parallelFor(0, blocks, static_cast<int64_t>(kBlock) * (count + 1), [&](int64_t b) {
    const std::size_t offset = static_cast<std::size_t>(b) * kBlock;
    const std::size_t length = std::min(bytes - offset, kBlock);
    for (int i = 0; i < count; ++i) std::memcpy(static_cast<uint8_t*>(destinations[i]) + offset, from + offset, length);
  });
}

}  // namespace platform
