#pragma once
// Row-parallel loops: contiguous blocks of nearly equal length, one per thread
// of the team, each cut the same way into a few parts. Bodies compute their
// own rows only, allocate nothing and share nothing mutable, so results are
// the same for any number of threads and whichever thread runs a part.
//
// The team is the library's own: helper threads it starts itself, on the
// cores of the host threads that call (helper_thread.h), which wait for the
// next loop by spinning briefly and then sleeping, and which end after a few
// idle seconds (the next loop starts them again). A thread that cannot be
// started leaves the loop to those that could, down to the calling thread
// alone, and none is tried again for a while. The calling thread runs the
// first block and waits for the others; its own OpenMP setting (the
// OMP_NUM_THREADS default or the host's omp_set_num_threads) sizes the team,
// no larger than the callers' cores, and nothing of it is changed. Loops of
// several host threads run at once, and the helpers work on all of them. A
// loop runs on the calling thread when it is small, when one thread is asked
// for, when it is started from inside a loop's body, or when the calling
// thread is inside an OpenMP parallel region.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace platform {

// A loop moves at least this many bytes before a team is worth waking.
inline constexpr int64_t kParallelBytes = int64_t{1} << 16;

namespace detail {

// A thread's block is cut into this many parts, so that a thread descheduled
// half-way through its block leaves parts for the others to take.
inline constexpr int kParts = 8;

struct Loop {
  // Bodies do not throw. Should one, the process ends at the throw rather
  // than unwind out of the team with parts of the loop still running.
  void (*run)(const void* body, int64_t begin, int64_t end) noexcept;
  const void* body;
  int64_t begin;
  int64_t end;
};

void runLoop(const Loop& loop, int64_t bytes);

// Tests: with `on`, every loop of two or more iterations goes to the team,
// whatever its size, so that small images exercise the same splits as large
// ones. Answers the previous setting.
bool setTeamForEveryLoop(bool on);

// Tests: with `on`, every thread runs its own block whole and nothing else,
// so that which thread ran what can be checked. Answers the previous setting.
bool setOwnBlocksOnly(bool on);

// After a helper thread could not be started, how long the team waits
// before it tries to start one again.
inline constexpr std::chrono::milliseconds kThreadRetry{500};

// Tests: how long a helper waits for a loop before it ends. Helpers already
// asleep keep the time they fell asleep with. Answers the previous setting.
std::chrono::milliseconds setIdleTime(std::chrono::milliseconds idle);

// Tests: the helpers whose thread runs, counted from the moment a loop asks
// for one (before its thread has run at all) until it ends for want of work.
int runningHelpers();

// Tests: whether every helper has ended since a caller last brought its
// cores, so that the next caller's cores start the team's anew.
bool teamWentIdle();

}  // namespace detail

// Runs body(i) for every i in [begin, end). `bytesPerIteration` is about what
// one iteration reads and writes; it only decides whether the loop is worth
// a team.
template <class Body>
void parallelFor(int64_t begin, int64_t end, int64_t bytesPerIteration, const Body& body) {
  if (end <= begin) return;
  const int64_t count = end - begin;
  const int64_t bytes = bytesPerIteration > 0 && count > std::numeric_limits<int64_t>::max() / bytesPerIteration
                            ? std::numeric_limits<int64_t>::max()
                            : count * bytesPerIteration;
  const auto run = [](const void* b, int64_t first, int64_t last) noexcept {
    const Body& f = *static_cast<const Body*>(b);
    for (int64_t i = first; i < last; ++i) f(i);
  };
  detail::runLoop({run, &body, begin, end}, bytes);
}

// A host's call that runs loops (a frame, an instance's creation), for as
// long as the object lives. While several host threads are inside such
// calls, each one's loops leave a core to every other: a thread between its
// loops then finds its core free, and no thread of the team is descheduled
// in the middle of its part. When the last of them ends, no loop follows
// soon: the team's threads go to sleep rather than spin.
class HostCall {
 public:
  HostCall();
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;
};

// Copies `bytes` bytes from `source` into each of `count` destinations, in
// blocks dealt over the threads; every destination ends byte-identical to a
// plain memcpy. Reading each block once for all destinations keeps a frame
// that goes to several buffers to one read.
void parallelCopy(const void* source, void* const* destinations, int count, std::size_t bytes);

inline void parallelCopy(void* destination, const void* source, std::size_t bytes) {
  parallelCopy(source, &destination, 1, bytes);
}

}  // namespace platform
