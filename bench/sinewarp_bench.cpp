// Qov3DRipple1, Qov3DRipple2 and Qov3DRipple3 whole frames through plugMain,
// each beside a memcpy of one frame: at the defaults, where only the wave
// moves and the frame pass re-reads its source tables, and with "Dest Z Mod"
// and "CtrX Left Eye" changing on every frame, which rebuilds both tables.

#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

const char* const kNames[] = {"Qov3DRipple1", "Qov3DRipple2", "Qov3DRipple3"};

// Arguments: deliverable, width, height, bits per pixel, threads, changing (0, 1).
void BM_Ripple(benchmark::State& state) {
  const std::string name = kNames[state.range(0)];
  const auto w = static_cast<uint32_t>(state.range(1)), h = static_cast<uint32_t>(state.range(2));
  const int bpp = static_cast<int>(state.range(3)) / 8;
  const qovbench::ThreadCount threads(static_cast<int>(state.range(4)));
  const bool changing = state.range(5) != 0;
  state.SetLabel(name);

  testhost::Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/" + name + ".so");
  void* inst = plugin.instantiate(w, h, bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (inst == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  const auto depth = static_cast<uint32_t>(plugin.parameterIndex("Dest Z Mod"));
  const auto centre = static_cast<uint32_t>(plugin.parameterIndex("CtrX Left Eye"));
  const float depths[2] = {plugin.parameter(inst, depth), 0.4f};
  const float centres[2] = {plugin.parameter(inst, centre), 0.3f};
  std::vector<uint8_t> frame(std::size_t(w) * h * bpp);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + (i >> 12));
  // Steady state: the first frames also fault in every buffer of the instance.
  for (int warmUp = 0; warmUp < 3; ++warmUp) plugin.processFrame(inst, frame.data());
  int count = 0;
  const qovbench::LoopTimer loop;
  for (auto _ : state) {
    if (changing) {
      plugin.setParameter(inst, depth, depths[++count & 1]);
      plugin.setParameter(inst, centre, centres[count & 1]);
    }
    if (plugin.processFrame(inst, frame.data()) != 0) {
      state.SkipWithError("processFrame failed");
      break;
    }
    benchmark::DoNotOptimize(frame.data());
  }
  qovbench::reportAgainstMemcpy(state, frame.size(), loop.seconds());
  plugin.deInstantiate(inst);
}

void rippleArguments(benchmark::internal::Benchmark* b) {
  for (int64_t deliverable = 0; deliverable < 3; ++deliverable) {
    for (int64_t changing : {0, 1}) {
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
        for (int64_t bits : {24, 32}) b->Args({deliverable, w, h, bits, 8, changing});
      }
      b->Args({deliverable, 1920, 1080, 32, 1, changing});
    }
  }
}
BENCHMARK(BM_Ripple)->Apply(rippleArguments)->ArgNames({"ripple", "w", "h", "bits", "threads", "changing"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
