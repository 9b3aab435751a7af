// Two host threads on one library, as a host renders two layers: each thread
// has its own instance and runs 1920 x 1080 x 32 frames back to back for a
// few seconds, each frame on the output of the one before. The same
// library's frame on one thread alone, measured first, is the yardstick:
//   alone_ms       median frame of one host thread alone
//   alone_p99      its 99th-percentile frame over alone_ms: the spread of
//                  the effect's own frames, which two threads cannot narrow
//   p50_x_alone    the slower thread's median frame over alone_ms
//   p99_x_alone    the slower thread's 99th-percentile frame over alone_ms
//   worst_ms       the longest frame of either thread
//   count_ratio    the fewer frames of one thread over the more of the other
// Loops of both threads share the library's one team: they should take
// turns, so that neither thread waits for many of the other's loops in a row.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 1920, kHeight = 1080;

const char* const kLibraries[] = {"Qov3DRipple1", "Qov3DEchoLoop1", "Qov3DMorph1", "Qov3DBubbles1", "Qov3DScratch1"};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * double(values.size())))];
}

struct Layer {
  explicit Layer(const testhost::Plugin& plugin)
      : plugin(plugin), instance(plugin.instantiate(kWidth, kHeight, shell::kBitDepth32)) {}
  ~Layer() {
    if (instance != nullptr) plugin.deInstantiate(instance);
  }
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Frames until `stop`, each timed, back to back on the last output as a
  // feedback chain runs; false when one failed.
  bool run(const std::vector<uint8_t>& picture, const std::atomic<bool>& stop) {
    std::vector<uint8_t> frame = picture;
    while (!stop.load(std::memory_order_relaxed)) {
      const auto start = Clock::now();
      if (plugin.processFrame(instance, frame.data()) != 0) return false;
      times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      benchmark::DoNotOptimize(frame.data());
    }
    return true;
  }

  const testhost::Plugin& plugin;
  void* instance;
  std::vector<double> times;
};

// Arg: index into kLibraries.
void BM_TwoHostThreads(benchmark::State& state) {
  const std::string name = kLibraries[state.range(0)];
  state.SetLabel(name);
  const testhost::Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/" + name + ".so");
  const std::vector<uint8_t> picture = qovbench::testPicture(kWidth, kHeight, 4);
  const auto forAWhile = [](Layer& layer, const std::vector<uint8_t>& p, std::chrono::milliseconds length) {
    std::atomic<bool> stop{false};
    std::thread timer([&] {
      std::this_thread::sleep_for(length);
      stop = true;
    });
    const bool ok = layer.run(p, stop);
    timer.join();
    return ok;
  };
  for (auto _ : state) {
    Layer first(plugin), second(plugin);
    if (first.instance == nullptr || second.instance == nullptr) {
      state.SkipWithError("instantiate failed");
      return;
    }
    // Past every effect's start-up, then alone, on a host thread of its own
    // as the layers below are.
    bool ok = true;
    std::thread([&] {
      ok = forAWhile(first, picture, std::chrono::milliseconds(1500)) &&
           forAWhile(second, picture, std::chrono::milliseconds(500));
    }).join();
    const double alone = qovbench::median(first.times);
    state.counters["alone_p99"] = percentile(first.times, 0.99) / alone;
    first.times.clear();
    second.times.clear();
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    const auto start = Clock::now();
    std::thread a([&] { failed = failed || !first.run(picture, stop); });
    std::thread b([&] { failed = failed || !second.run(picture, stop); });
    std::this_thread::sleep_for(std::chrono::seconds(4));
    stop = true;
    a.join();
    b.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ok || failed) {
      state.SkipWithError("a frame failed");
      return;
    }
    const double p50 = std::max(percentile(first.times, 0.5), percentile(second.times, 0.5));
    const double p99 = std::max(percentile(first.times, 0.99), percentile(second.times, 0.99));
    const double worst = std::max(percentile(first.times, 1.0), percentile(second.times, 1.0));
    const auto fewer = double(std::min(first.times.size(), second.times.size()));
    const auto more = double(std::max(first.times.size(), second.times.size()));
    state.counters["alone_ms"] = alone * 1e3;
    state.counters["p50_x_alone"] = p50 / alone;
    state.counters["p99_x_alone"] = p99 / alone;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["count_ratio"] = fewer / more;
    state.counters["frames"] = fewer + more;
  }
}
BENCHMARK(BM_TwoHostThreads)
    ->DenseRange(0, int(std::size(kLibraries)) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
