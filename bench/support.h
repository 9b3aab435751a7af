#pragma once
// Shared by the benchmarks: every figure is set beside a memcpy of the same
// bytes measured in the same run, so results compare across machines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qovbench {

// Median wall time of copying `bytes` bytes between two touched buffers.
inline double memcpySeconds(std::size_t bytes, int repetitions = 21) {
  std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + repetitions / 2, times.end());
  return times[repetitions / 2];
}

// Adds the counter "x_memcpy": wall time per iteration divided by the time of
// one memcpy of `bytes`. Use with ->UseRealTime(), since the work is parallel.
inline void reportAgainstMemcpy(benchmark::State& state, std::size_t bytes) {
  state.counters["x_memcpy"] = benchmark::Counter(
      memcpySeconds(bytes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace qovbench
