// Qov3DMorph1 and Qov3DWormhole1: one processFrame at 1920 x 1080 and
// 3840 x 2160, 24 and 32 bits, and at 7680 x 4320, 32 bits, which draws from
// the quarter grid; with the default parameters and with "CtrX Left Eye"
// changing on every frame, beside one memcpy of the frame.

#include <memory>
#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

const char* const kFiles[] = {"/Qov3DMorph1.so", "/Qov3DWormhole1.so"};

// Creating a 3840 x 2160 instance builds five maps of 8 million entries, so
// the repetitions of one configuration share their instance.
struct Instance {
  int deliverable = -1;
  uint32_t width = 0, height = 0, bitDepth = 0;
  std::unique_ptr<testhost::Plugin> plugin;
  void* handle = nullptr;
  std::vector<uint8_t> frame;

  void release() {
    if (handle != nullptr) plugin->deInstantiate(handle);
    handle = nullptr;
  }
  ~Instance() { release(); }
};

Instance& instanceFor(int deliverable, uint32_t width, uint32_t height, uint32_t bitDepth) {
  static Instance current;
  if (current.handle != nullptr && current.deliverable == deliverable && current.width == width &&
      current.height == height && current.bitDepth == bitDepth) {
    return current;
  }
  current.release();
  if (current.deliverable != deliverable) {
    current.plugin = std::make_unique<testhost::Plugin>(std::string(QOV_PLUGIN_DIR) + kFiles[deliverable]);
  }
  current.deliverable = deliverable;
  current.width = width;
  current.height = height;
  current.bitDepth = bitDepth;
  current.handle = current.plugin->instantiate(width, height, bitDepth, 1);
  current.frame.assign(std::size_t(width) * height * (bitDepth == shell::kBitDepth32 ? 4 : 3), 0);
  for (std::size_t i = 0; i < current.frame.size(); ++i) current.frame[i] = uint8_t(i * 7 + i / 4093);
  return current;
}

// Args: deliverable (0 morph, 1 wormhole), width, height, bits (24, 32),
// centre changing (0, 1).
void BM_ProcessFrame(benchmark::State& state) {
  const int deliverable = int(state.range(0));
  const auto width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
  const uint32_t bitDepth = state.range(3) == 32 ? shell::kBitDepth32 : shell::kBitDepth24;
  const bool changing = state.range(4) != 0;
  Instance& inst = instanceFor(deliverable, width, height, bitDepth);
  if (inst.handle == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  const auto left = uint32_t(inst.plugin->parameterIndex("CtrX Left Eye"));
  // With the defaults the morph stops after 21 frames; time what follows.
  inst.plugin->setParameter(inst.handle, left, 0.15f);
  for (int i = 0; i < 24; ++i) inst.plugin->processFrame(inst.handle, inst.frame.data());
  int frame = 0;
  for (auto _ : state) {
    if (changing) inst.plugin->setParameter(inst.handle, left, (++frame & 1) != 0 ? 0.4f : 0.15f);
    if (inst.plugin->processFrame(inst.handle, inst.frame.data()) != 0) {
      state.SkipWithError("processFrame failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  qovbench::reportAgainstMemcpy(state, inst.frame.size());
}

void frameArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"wormhole", "width", "height", "bits", "ctrXLeftChanging"});
  for (int deliverable : {0, 1}) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      for (int bits : {24, 32}) {
        for (int changing : {0, 1}) b->Args({deliverable, w, h, bits, changing});
      }
    }
    for (int changing : {0, 1}) b->Args({deliverable, 7680, 4320, 32, changing});
  }
}

BENCHMARK(BM_ProcessFrame)
    ->Apply(frameArguments)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
