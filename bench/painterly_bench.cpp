// Qov3DBrushes1 through plugMain, one processFrame at a time, with its
// defaults and with the heaviest painting ("Num Particles" 1, "Mode" 0: 1024
// particles at the largest dot size). median_ms is the median frame;
// x_memcpy that frame over one memcpy of its bytes from main memory.

#include <omp.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// Smooth areas, edges and fine texture, so that both luma keys take pixels in
// and out of their bands.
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
      if (bytesPerPixel == 4) p[3] = 255;
    }
  }
  return frame;
}

// Args: width, height, bits, threads, heavy (0, 1).
void BM_Brushes(benchmark::State& state) {
  const auto w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
  const int bpp = int(state.range(2)) / 8;
  const int threads = int(state.range(3));
  const bool heavy = state.range(4) != 0;
  state.SetLabel(heavy ? "Num Particles 1, Mode 0" : "defaults");
  const int savedThreads = omp_get_max_threads();
  omp_set_num_threads(threads);

  testhost::Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/Qov3DBrushes1.so");
  void* inst = plugin.instantiate(w, h, bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (inst == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  if (heavy) {
    plugin.setParameter(inst, uint32_t(plugin.parameterIndex("Num Particles")), 1.0f);
    plugin.setParameter(inst, uint32_t(plugin.parameterIndex("Mode")), 0.0f);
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

void brushesArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "bits", "threads", "heavy"});
  for (int64_t heavy : {0, 1}) {
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
      for (int64_t bits : {24, 32}) b->Args({w, h, bits, 8, heavy});
    }
    b->Args({1920, 1080, 32, 1, heavy});
  }
}
BENCHMARK(BM_Brushes)->Apply(brushesArguments)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
