// Qov3DMorph1 and Qov3DWormhole1 beyond the defaults that
// qov_bench_deliverables times, beside one memcpy of the frame:
//   BM_ProcessFrame: one processFrame at 1920 x 1080 and 3840 x 2160, 24 and
//     32 bits, and at 7680 x 4320, 32 bits, which draws from the quarter
//     grid, in three states:
//       settled: the defaults after the morph has stopped; the remap reads
//         its view of the current map and nothing else of the maps;
//       morphing: "Twister Map" switches between targets 3 and 4 on every
//         frame, so every frame morphs the current map and remakes the view;
//       moving: as morphing, with "CtrX Left Eye" switching every other
//         frame, so every frame also rebuilds eye 2's fields of the target it
//         morphs toward.
//   BM_CreateAndFirstFrame: instantiate and the first processFrame (which
//     builds the current map and the selected target) at the same sizes, in a
//     library that has run before.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kFiles[] = {"/Qov3DMorph1.so", "/Qov3DWormhole1.so"};

testhost::Plugin& pluginFor(int deliverable);

std::vector<uint8_t> pictureOf(uint32_t width, uint32_t height, uint32_t bitDepth) {
  std::vector<uint8_t> frame(std::size_t(width) * height * (bitDepth == shell::kBitDepth32 ? 4 : 3));
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + i / 4093);
  return frame;
}

// The first frames of a 3840 x 2160 instance build two maps of 8 million
// entries, so the repetitions of one configuration share their instance.
struct Instance {
  int deliverable = -1;
  uint32_t width = 0, height = 0, bitDepth = 0;
  void* handle = nullptr;
  std::vector<uint8_t> frame;

  void release() {
    if (handle != nullptr) pluginFor(deliverable).deInstantiate(handle);
    handle = nullptr;
  }
  ~Instance() { release(); }
};

// One owner, so that the instance is released before its library is
// unloaded at exit.
struct Loaded {
  std::unique_ptr<testhost::Plugin> plugins[2];
  Instance current;
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

testhost::Plugin& pluginFor(int deliverable) {
  auto& plugin = loaded().plugins[deliverable];
  if (!plugin) plugin = std::make_unique<testhost::Plugin>(std::string(QOV_PLUGIN_DIR) + kFiles[deliverable]);
  return *plugin;
}

Instance& instanceFor(int deliverable, uint32_t width, uint32_t height, uint32_t bitDepth) {
  Instance& current = loaded().current;
  if (current.handle != nullptr && current.deliverable == deliverable && current.width == width &&
      current.height == height && current.bitDepth == bitDepth) {
    return current;
  }
  current.release();
  current.deliverable = deliverable;
  current.width = width;
  current.height = height;
  current.bitDepth = bitDepth;
  current.handle = pluginFor(deliverable).instantiate(width, height, bitDepth, 1);
  current.frame = pictureOf(width, height, bitDepth);
  return current;
}

enum State { kSettled = 0, kMorphing = 1, kMoving = 2 };

void setParameter(const testhost::Plugin& plugin, void* handle, const char* name, float value) {
  plugin.setParameter(handle, uint32_t(plugin.parameterIndex(name)), value);
}

// Args: deliverable (0 morph, 1 wormhole), width, height, bits (24, 32),
// state (0 settled, 1 morphing, 2 moving).
void BM_ProcessFrame(benchmark::State& state) {
  const int deliverable = int(state.range(0));
  const auto width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
  const uint32_t bitDepth = state.range(3) == 32 ? shell::kBitDepth32 : shell::kBitDepth24;
  const auto mode = State(state.range(4));
  Instance& inst = instanceFor(deliverable, width, height, bitDepth);
  if (inst.handle == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  const testhost::Plugin& plugin = pluginFor(deliverable);
  // The defaults; with them the morph stops after 21 frames.
  setParameter(plugin, inst.handle, "CtrX Left Eye", 0.15f);
  setParameter(plugin, inst.handle, "Twister Map", 0.51f);
  for (int i = 0; i < 24; ++i) plugin.processFrame(inst.handle, inst.frame.data());
  int frame = 0;
  const qovbench::LoopTimer loop;
  for (auto _ : state) {
    if (mode != kSettled) {
      // Each target, selected every other frame, finds the centre moved
      // since its last build.
      ++frame;
      setParameter(plugin, inst.handle, "Twister Map", (frame & 1) != 0 ? 0.8f : 0.51f);
      if (mode == kMoving) setParameter(plugin, inst.handle, "CtrX Left Eye", (frame & 2) != 0 ? 0.4f : 0.15f);
    }
    if (plugin.processFrame(inst.handle, inst.frame.data()) != 0) {
      state.SkipWithError("processFrame failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  qovbench::reportAgainstMemcpy(state, inst.frame.size(), loop.seconds());
}

void frameArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"wormhole", "width", "height", "bits", "state"});
  for (int deliverable : {0, 1}) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      for (int bits : {24, 32}) {
        for (int mode : {kSettled, kMorphing, kMoving}) b->Args({deliverable, w, h, bits, mode});
      }
    }
    for (int mode : {kSettled, kMorphing, kMoving}) b->Args({deliverable, 7680, 4320, 32, mode});
  }
}

BENCHMARK(BM_ProcessFrame)
    ->Apply(frameArguments)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Args: deliverable, width, height (32 bits).
void BM_CreateAndFirstFrame(benchmark::State& state) {
  const int deliverable = int(state.range(0));
  const auto width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
  testhost::Plugin& plugin = pluginFor(deliverable);
  const std::vector<uint8_t> picture = pictureOf(width, height, shell::kBitDepth32);
  qovbench::timeCreateAndFirstFrame(state, [&]() -> testhost::Plugin& { return plugin; }, width, height, picture);
}

void createArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"wormhole", "width", "height"});
  for (int deliverable : {0, 1}) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}, std::pair{7680, 4320}}) {
      b->Args({deliverable, w, h});
    }
  }
}

BENCHMARK(BM_CreateAndFirstFrame)
    ->Apply(createArguments)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
