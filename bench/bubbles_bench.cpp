// Qov3DBubbles1 through plugMain, one processFrame at a time, with its
// defaults and with many small lenses ("Dot Scale" 0.2, "Num Lenses" 1).
// median_ms is the median frame; x_memcpy that frame over one memcpy of its
// bytes from main memory. Creation: the first instance of a freshly loaded
// library (which builds the bump table) and a later one.

#include <omp.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DBubbles1.so";

// Gradients, edges and fine texture, so that every displacement shows.
std::vector<uint8_t> testFrame(uint32_t width, uint32_t height, int bytesPerPixel) {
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
      if (bytesPerPixel == 4) p[3] = uint8_t(255 - (x & 15));
    }
  }
  return frame;
}

// Args: width, height, bits, threads, small lenses (0, 1).
void BM_Bubbles(benchmark::State& state) {
  const auto w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
  const int bpp = int(state.range(2)) / 8;
  const int threads = int(state.range(3));
  const bool small = state.range(4) != 0;
  state.SetLabel(small ? "Dot Scale 0.2, Num Lenses 1" : "defaults");
  const int savedThreads = omp_get_max_threads();
  omp_set_num_threads(threads);

  testhost::Plugin plugin(kPath);
  void* inst = plugin.instantiate(w, h, bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (inst == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  if (small) {
    plugin.setParameter(inst, uint32_t(plugin.parameterIndex("Dot Scale")), 0.2f);
    plugin.setParameter(inst, uint32_t(plugin.parameterIndex("Num Lenses")), 1.0f);
  }
  const std::vector<uint8_t> picture = testFrame(w, h, bpp);
  std::vector<uint8_t> frame = picture;
  // Past the seeding frame, with every buffer faulted in.
  for (int i = 0; i < 3; ++i) {
    frame = picture;
    plugin.processFrame(inst, frame.data());
  }
  std::vector<double> times;
  for (auto _ : state) {
    std::copy(picture.begin(), picture.end(), frame.begin());
    const auto start = Clock::now();
    const uint32_t answer = plugin.processFrame(inst, frame.data());
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (answer != 0) {
      state.SkipWithError("processFrame failed");
      break;
    }
    benchmark::DoNotOptimize(frame.data());
  }
  plugin.deInstantiate(inst);
  omp_set_num_threads(savedThreads);
  const double seconds = qovbench::median(times);
  state.counters["median_ms"] = seconds * 1e3;
  state.counters["x_memcpy"] = seconds / qovbench::memcpySeconds(frame.size());
}

void bubblesArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "bits", "threads", "small"});
  for (int64_t small : {0, 1}) {
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
      for (int64_t bits : {24, 32}) b->Args({w, h, bits, 8, small});
    }
    b->Args({1920, 1080, 32, 1, small});
  }
}
BENCHMARK(BM_Bubbles)->Apply(bubblesArguments)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: width, height, threads, fresh library (0, 1). Every fresh library
// keeps its table until the process ends, so the fresh case runs a few times.
void BM_BubblesCreation(benchmark::State& state) {
  const auto w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
  const int threads = int(state.range(2));
  const bool fresh = state.range(3) != 0;
  state.SetLabel(fresh ? "first instance of a library" : "later instance");
  const int savedThreads = omp_get_max_threads();
  omp_set_num_threads(threads);
  std::vector<double> times;
  testhost::Plugin loaded(kPath);
  if (!fresh) loaded.deInstantiate(loaded.instantiate(w, h, shell::kBitDepth32));
  for (auto _ : state) {
    state.PauseTiming();
    const testhost::Plugin plugin = fresh ? testhost::Plugin(kPath) : loaded;
    state.ResumeTiming();
    const auto start = Clock::now();
    void* inst = plugin.instantiate(w, h, shell::kBitDepth32);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (inst == nullptr) {
      state.SkipWithError("instantiate failed");
      break;
    }
    plugin.deInstantiate(inst);
  }
  omp_set_num_threads(savedThreads);
  state.counters["median_ms"] = qovbench::median(times) * 1e3;
}
BENCHMARK(BM_BubblesCreation)
    ->ArgNames({"w", "h", "threads", "fresh"})
    ->Args({1920, 1080, 8, 1})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 8, 0})
    ->Args({3840, 2160, 8, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
