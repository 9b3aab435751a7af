// processFrame end to end on the pass-through test deliverable, through
// plugMain, beside a memcpy of one frame.

#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

constexpr uint32_t kTestLevel = 0, kInputType = 3, kOutputType = 4;

void BM_ProcessFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int bpp = static_cast<int>(state.range(2));
  const float output = static_cast<float>(state.range(3)) / 1000.0f;
  testhost::Plugin plugin(QOV_TEST_SHELL_SO);
  void* inst = plugin.instantiate(w, h, bpp == 4 ? 2 : 1);
  plugin.setParameter(inst, kTestLevel, 0.0f);
  plugin.setParameter(inst, kInputType, 0.0f);
  plugin.setParameter(inst, kOutputType, output);
  std::vector<uint8_t> frame(std::size_t(w) * h * bpp, 90);
  plugin.processFrame(inst, frame.data());  // the first frame takes the record buffers
  const qovbench::LoopTimer loop;
  for (auto _ : state) {
    plugin.processFrame(inst, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  qovbench::reportAgainstMemcpy(state, frame.size(), loop.seconds());
  plugin.deInstantiate(inst);
}

// Output type x 1000: 0 Frames, 30 side by side (index 1), 340 red-cyan (index 16).
void layouts(benchmark::internal::Benchmark* b) {
  for (auto size : {std::pair{1920, 1080}, std::pair{3840, 2160}})
    for (int bpp : {3, 4})
      for (int output : {0, 30, 340}) b->Args({size.first, size.second, bpp, output});
}
BENCHMARK(BM_ProcessFrame)->Apply(layouts)->ArgNames({"w", "h", "bpp", "out"})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
