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
#include <memory>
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
// posts one loop at a time, split into one contiguous block per thread: block
// 0 is the caller's, block t + 1 helper t's. The caller runs its own block,
// as the thread that starts a parallel loop does, and waits for the others.
// The region stays open, its threads asleep between calls, until a caller
// asks for more threads than it has.
//
// On a busy machine a woken helper may wait a scheduler slice for a core,
// many times what its block takes, or lose its core half-way through. Each
// block is therefore cut into parts, and a thread that has finished its own
// parts runs any part that nobody has started yet: the parts and their bounds
// stay what they are, only the thread that runs one changes, so a late helper
// costs little and the team works at the speed of the cores it gets.
class Team {
 public:
  // A loop started from the caller's own block runs where it is started, as
  // one started from a helper's block does (that one is inside the region).
  bool runningABlock() const { return blockRunner_.load() == std::this_thread::get_id(); }

  // With `ownBlocksOnly` every thread runs its own block and no other.
  void run(const detail::Loop& loop, int threads, bool ownBlocksOnly) {
    std::lock_guard<std::mutex> lock(callers_);
    if (!startPilot()) return loop.run(loop.body, loop.begin, loop.end);
    openFor(threads - 1);
    const int members = std::min(threads, size_.load() + 1);
    const int parts = ownBlocksOnly ? 1 : detail::kParts;
    const uint64_t number = ++posted_;
    loop_ = loop;
    members_.store(members);
    parts_.store(parts);
    takeOver_.store(!ownBlocksOnly);
    finished_.store(0);
    // The caller's first part is its own from the start.
    blocks_[0].state.store(number << 1 | 1);
    for (int b = 1; b < members * parts; ++b) blocks_[b].state.store(number << 1);
    current_.store(number);
    for (int t = 0; t + 1 < members; ++t) go_[t].bump();
    blockRunner_.store(std::this_thread::get_id());
    runBlocks(number, 0, true);
    blockRunner_.store(std::thread::id());
    done_.waitUntil([&] { return finished_.load() == members * parts; });
  }

 private:
  // Runs the parts of block `own` of loop `number` that nobody has started
  // (the first one `claimed` already), then, when blocks may be taken over,
  // every part that nobody has started, from the last one back. A thread that
  // comes late for a loop finds every part taken and does nothing: the loop's
  // number is part of what it must find.
  void runBlocks(uint64_t number, int own, bool claimed) {
    const int members = members_.load(), parts = parts_.load(), total = members * parts;
    const auto claim = [&](int p) {
      uint64_t open = number << 1;
      return blocks_[p].state.compare_exchange_strong(open, open | 1);
    };
    const auto runClaimed = [&](int p) {
      runBlock(loop_, p, total);
      if (finished_.fetch_add(1) + 1 == total) done_.bump();
    };
    for (int p = own * parts; p < (own + 1) * parts && p < total; ++p) {
      if ((claimed && p == own * parts) || claim(p)) runClaimed(p);
    }
    if (!takeOver_.load()) return;
    for (int p = total - 1; p >= 0; --p) {
      if (claim(p)) runClaimed(p);
    }
  }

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

  // Makes sure the open region was asked for at least `helpers` threads (the
  // runtime may give it fewer). A loop that wants fewer uses the first ones
  // and lets the others sleep: a host that changes its team size between
  // calls does not pay for a new region each time.
  void openFor(int helpers) {
    if (size_.load() != 0 && requested_ >= helpers) return;
    if (const int open = size_.load(); open != 0) {
      closing_.store(true);
      for (int t = 0; t < open; ++t) go_[t].bump();
      done_.waitUntil([&] { return size_.load() == 0; });
      closing_.store(false);
    }
    requested_ = helpers;
    go_ = std::make_unique<WaitWord[]>(static_cast<std::size_t>(helpers));
    blocks_ = std::make_unique<Block[]>((static_cast<std::size_t>(helpers) + 1) * detail::kParts);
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
        // No loop can be posted before the size is published below.
        WaitWord& go = go_[omp_get_thread_num()];
        const uint32_t start = go.value.load();
#pragma omp barrier
        if (omp_get_thread_num() == 0) {
          size_.store(omp_get_num_threads());
          done_.bump();
        }
        serve(go, start);
      }
      size_.store(0);
      done_.bump();
    }
  }

  void serve(WaitWord& go, uint32_t seen) {
    const int own = omp_get_thread_num() + 1;
    for (;;) {
      go.waitUntil([&] { return go.value.load() != seen; });
      seen = go.value.load();
      if (closing_.load()) break;
      runBlocks(current_.load(), own, false);
    }
  }

  struct alignas(64) Block {
    std::atomic<uint64_t> state{0};  // the loop's number, shifted; bit 0 once started
  };

  std::mutex callers_;
  bool pilotStarted_ = false;
  bool pilotFailed_ = false;
  int requested_ = 0;                 // helpers asked of the open region
  WaitWord opens_;                    // bumped to ask the pilot for a region
  std::unique_ptr<WaitWord[]> go_;    // one per helper: bumped for each loop, and to close the region
  WaitWord done_;                     // bumped when a loop ends, a region opens or a region closes
  std::atomic<int> size_{0};          // helpers of the open region, 0 when none is open
  std::unique_ptr<Block[]> blocks_;   // the parts of the blocks, in order
  uint64_t posted_ = 0;               // loops posted so far
  alignas(64) std::atomic<uint64_t> current_{0};
  std::atomic<int> members_{1};       // threads of the current loop, the caller included
  std::atomic<int> parts_{1};         // parts of each block of the current loop
  std::atomic<int> finished_{0};      // parts of the current loop done
  std::atomic<bool> takeOver_{false};
  std::atomic<bool> closing_{false};
  detail::Loop loop_{};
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
std::atomic<bool> gOwnBlocksOnly{false};

}  // namespace

namespace detail {

bool setTeamForEveryLoop(bool on) { return gTeamForEveryLoop.exchange(on); }

bool setOwnBlocksOnly(bool on) { return gOwnBlocksOnly.exchange(on); }

void runLoop(const Loop& loop, int64_t bytes) {
  const bool small = loop.end - loop.begin < 2 || (bytes < kParallelBytes && !gTeamForEveryLoop.load());
  // The level, not omp_in_parallel(): a region of one thread, as the team's
  // own is when two threads are asked for, counts as not parallel.
  const int threads = small || omp_get_level() > 0 ? 1 : omp_get_max_threads();
  if (threads <= 1 || team().runningABlock()) return loop.run(loop.body, loop.begin, loop.end);
  team().run(loop, threads, gOwnBlocksOnly.load());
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
