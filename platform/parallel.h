#pragma once
// Row-parallel loops: contiguous equal blocks, one per OpenMP thread, each
// cut into a few contiguous parts. Bodies compute their own rows only,
// allocate nothing and share nothing mutable, so results are the same for any
// number of threads and whichever thread runs a part.
//
// The team is the library's own: one OpenMP parallel region that a thread of
// the library keeps open, whose threads wait for the next loop by spinning
// briefly and then sleeping. A region per loop would leave the runtime's
// threads spinning for milliseconds after each one, which on a busy machine
// takes the cores that the late members of the next team need. The calling
// thread hands a loop over and waits for it; its own OpenMP setting (the
// OMP_NUM_THREADS default or the host's omp_set_num_threads) sizes the team,
// and nothing of it is changed. A loop runs on the calling thread when it is
// small, when one thread is asked for, when the caller is itself inside a
// parallel region, or when the runtime gives the team a single thread.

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
  void (*run)(const void* body, int64_t begin, int64_t end);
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
  const auto run = [](const void* b, int64_t first, int64_t last) {
    const Body& f = *static_cast<const Body*>(b);
    for (int64_t i = first; i < last; ++i) f(i);
  };
  detail::runLoop({run, &body, begin, end}, bytes);
}

// Tells the team that no loop follows soon (the library returns to its
// host): its threads go to sleep rather than spin.
void restTeam();

// Copies `bytes` bytes from `source` into each of `count` destinations, in
// blocks dealt over the threads; every destination ends byte-identical to a
// plain memcpy. Reading each block once for all destinations keeps a frame
// that goes to several buffers to one read.
void parallelCopy(const void* source, void* const* destinations, int count, std::size_t bytes);

inline void parallelCopy(void* destination, const void* source, std::size_t bytes) {
  parallelCopy(source, &destination, 1, bytes);
}

}  // namespace platform
