#pragma once
// Shared by the benchmarks: every figure is set beside a memcpy of the same
// bytes measured in the same run, so results compare across machines. The
// memcpy is from main memory: a host's frames arrive from a decoder or a GPU
// read-back, not from the cache.

#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "tests/host/plugin_host.h"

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

// The wall time of a benchmark loop, from construction just before it.
class LoopTimer {
 public:
  double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Adds the counter "x_memcpy", a plain ratio: the wall time of one iteration
// (the loop's `loopSeconds` over its iterations) divided by the time of one
// memcpy of `bytes`. Wall time, since the work is parallel.
inline void reportAgainstMemcpy(benchmark::State& state, std::size_t bytes, double loopSeconds) {
  const double iteration = state.iterations() > 0 ? loopSeconds / double(state.iterations()) : 0.0;
  state.counters["x_memcpy"] = iteration / memcpySeconds(bytes);
}

// Smooth ramps, flat squares and fine noise, so that effects keyed on
// brightness or colour take every branch. `alphaVaries`: a changing alpha
// rather than an opaque one, for effects that carry it.
inline std::vector<uint8_t> testPicture(uint32_t width, uint32_t height, int bytesPerPixel, bool alphaVaries = false) {
  std::vector<uint8_t> frame(std::size_t(width) * height * bytesPerPixel);
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &frame[(std::size_t(y) * width + x) * bytesPerPixel];
      noise = noise * 1103515245u + 12345u;
      const bool square = ((x / 97) + (y / 61)) % 2 == 0;
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t(square ? 200 : y * 255 / height);
      p[2] = uint8_t((noise >> 16) & 0x3F) + (square ? 120 : 20);
      if (bytesPerPixel == 4) p[3] = alphaVaries ? uint8_t(255 - (x & 15)) : 255;
    }
  }
  return frame;
}

// The OpenMP team a deliverable gets, for one benchmark: later benchmarks of
// the same program must not inherit it.
class ThreadCount {
 public:
  explicit ThreadCount(int threads) : saved_(omp_get_max_threads()) { omp_set_num_threads(threads); }
  ~ThreadCount() { omp_set_num_threads(saved_); }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;

 private:
  int saved_;
};

// Times each processFrame alone. `picture` goes back into `frame` before
// every frame, untimed, so that effects keyed on their input keep working on
// a picture rather than on their own output.
inline std::vector<double> timeEachFrame(benchmark::State& state, const testhost::Plugin& plugin, void* instance,
                                         const std::vector<uint8_t>& picture, std::vector<uint8_t>& frame) {
  std::vector<double> times;
  for (auto _ : state) {
    std::copy(picture.begin(), picture.end(), frame.begin());
    const auto start = std::chrono::steady_clock::now();
    const uint32_t answer = plugin.processFrame(instance, frame.data());
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (answer != 0) {
      state.SkipWithError("processFrame failed");
      break;
    }
    benchmark::DoNotOptimize(frame.data());
  }
  return times;
}

// median_ms, the median of `times`, and x_memcpy, that over one memcpy of
// `bytes`.
inline void reportMedianFrame(benchmark::State& state, const std::vector<double>& times, std::size_t bytes) {
  const double seconds = median(times);
  state.counters["median_ms"] = seconds * 1e3;
  state.counters["x_memcpy"] = seconds / memcpySeconds(bytes);
}

// Instance creation and the first processFrame at 32 bits, as medians of the
// iterations (create_ms, first_frame_ms), their sum as the manual iteration
// time. `pluginOf()` gives the library each iteration uses: a fresh copy pays
// for what a library builds once, a kept one does not.
template <class PluginOf>
void timeCreateAndFirstFrame(benchmark::State& state, const PluginOf& pluginOf, uint32_t width, uint32_t height,
                             const std::vector<uint8_t>& picture) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> create, first;
  for (auto _ : state) {
    auto&& plugin = pluginOf();
    std::vector<uint8_t> frame = picture;
    const auto start = Clock::now();
    void* instance = plugin.instantiate(width, height, shell::kBitDepth32);
    const auto created = Clock::now();
    const uint32_t answer = instance != nullptr ? plugin.processFrame(instance, frame.data()) : shell::kFailure;
    const auto done = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(done - start).count());
    create.push_back(std::chrono::duration<double>(created - start).count());
    first.push_back(std::chrono::duration<double>(done - created).count());
    if (instance != nullptr) plugin.deInstantiate(instance);
    if (answer != 0) {
      state.SkipWithError("instantiate or the first frame failed");
      break;
    }
  }
  state.counters["create_ms"] = median(create) * 1e3;
  state.counters["first_frame_ms"] = median(first) * 1e3;
}

}  // namespace qovbench
