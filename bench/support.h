#pragma once
// Shared by the benchmarks: every figure is set beside a memcpy of the same
// bytes measured in the same run, so results compare across machines. The
// memcpy is from main memory: a host's frames arrive from a decoder or a GPU
// read-back, not from the cache.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace qovbench {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Median wall time of one memcpy of `bytes` bytes between buffers that have
// left every cache: each copy reads and writes slots of a pool at least twice
// the last-level cache, and no slot is touched again before the pool has
// been walked. The figure is kept per size, so a run measures it once.
inline double memcpySeconds(std::size_t bytes) {
  static std::map<std::size_t, double> measured;
  if (const auto it = measured.find(bytes); it != measured.end()) return it->second;
  const long cache = ::sysconf(_SC_LEVEL3_CACHE_SIZE);
  const std::size_t cacheBytes = cache > 0 ? static_cast<std::size_t>(cache) : std::size_t{64} << 20;
  const std::size_t slot = (bytes + 4095) & ~std::size_t{4095};
  const std::size_t slots = std::max<std::size_t>(8, (2 * cacheBytes + slot - 1) / slot + 2) & ~std::size_t{1};
  const auto pool = std::make_unique<uint8_t[]>(slots * slot);
  std::memset(pool.get(), 1, slots * slot);  // fault every page in before timing
  std::vector<double> times;
  for (std::size_t i = 0; i < std::max<std::size_t>(21, slots / 2); ++i) {
    const std::size_t pair = i % (slots / 2);
    uint8_t* from = pool.get() + 2 * pair * slot;
    uint8_t* to = from + slot;
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to, from, bytes);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return measured[bytes] = median(times);
}

// Adds the counter "x_memcpy": wall time per iteration divided by the time of
// one memcpy of `bytes`. Use with ->UseRealTime(), since the work is parallel.
inline void reportAgainstMemcpy(benchmark::State& state, std::size_t bytes) {
  state.counters["x_memcpy"] = benchmark::Counter(
      memcpySeconds(bytes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace qovbench
