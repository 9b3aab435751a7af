// Qov3DJitter1 whole frames through plugMain, each beside a memcpy of one
// frame (x_memcpy), as medians of repeated runs: at the defaults (a turned,
// zoomed copy of both eyes), and at "Shake Amount" 1 with "Feedback Blur"
// 0.5, where every pixel also mixes in the previous output.

#include <omp.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

const std::vector<std::pair<const char*, float>> kSettings[] = {
    {},
    {{"Shake Amount", 1.0f}, {"Feedback Blur", 0.5f}},
};

// Arguments: width, height, bits per pixel, threads, setting.
void BM_Shake(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0)), h = static_cast<uint32_t>(state.range(1));
  const int bpp = static_cast<int>(state.range(2)) / 8;
  const int threads = static_cast<int>(state.range(3));
  const int savedThreads = omp_get_max_threads();
  omp_set_num_threads(threads);

  testhost::Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/Qov3DJitter1.so");
  void* inst = plugin.instantiate(w, h, bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (inst == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  for (const auto& [name, value] : kSettings[state.range(4)]) {
    plugin.setParameter(inst, static_cast<uint32_t>(plugin.parameterIndex(name)), value);
  }
  std::vector<uint8_t> frame(std::size_t(w) * h * bpp);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + (i >> 12));
  // Steady state: the first frames also fault in every buffer of the instance.
  for (int warmUp = 0; warmUp < 3; ++warmUp) plugin.processFrame(inst, frame.data());
  for (auto _ : state) {
    if (plugin.processFrame(inst, frame.data()) != 0) {
      state.SkipWithError("processFrame failed");
      break;
    }
    benchmark::DoNotOptimize(frame.data());
  }
  plugin.deInstantiate(inst);
  omp_set_num_threads(savedThreads);
  qovbench::reportAgainstMemcpy(state, frame.size());
}

void shakeArguments(benchmark::internal::Benchmark* b) {
  for (int64_t setting : {0, 1}) {
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
      for (int64_t bits : {24, 32}) b->Args({w, h, bits, 8, setting});
    }
  }
  b->Args({1920, 1080, 32, 1, 0});
}
BENCHMARK(BM_Shake)->Apply(shakeArguments)->ArgNames({"w", "h", "bits", "threads", "setting"})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
