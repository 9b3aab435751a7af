// Several host threads on one library, as a host renders layers: each thread
// has its own instance and runs 1920 x 1080 x 32 frames back to back for a
// few seconds, each frame on the output of the one before. The same
// library's frames on one thread alone, measured first, are the yardstick:
//   alone_ms        median frame of one host thread alone
//   alone_p99       its 99th-percentile frame over alone_ms: the spread of
//                   the effect's own frames, which more threads cannot narrow
//   frames_x_alone  frames of all the threads together over the frames of
//                   one thread alone in the same time: below 1, cores idled
//                   or fought over
//   p50_x_alone     the slowest thread's median frame over alone_ms
//   p99_x_alone     the slowest thread's 99th-percentile frame over alone_ms
//   worst_ms        the longest frame of any thread
//   count_ratio     the fewest frames of one thread over the most of another
//   count_ratio_one_thread  the same with every thread's team one thread,
//                   its own alone: how evenly the machine itself serves the
//                   threads (memory-bound threads of a virtual machine may
//                   run at different speeds), which no team can even out
//   one_thread_x_alone  the frames of that run over those of one thread
//                   alone: what the host threads make with no team at all,
//                   which a memory-bound effect may not pass whatever runs it
// Args: the library (index into kLibraries), the number of host threads.
//
// BM_AfterAStarter: a host thread pinned to one core, or in SCHED_IDLE, makes
// a fresh library copy's first frames, which start its team; then another,
// ordinary host thread runs frames for a while:
//   x_ordinary_starter  that thread's median frame over its median frame in a
//                       copy whose first frames an ordinary thread made
// Args: the library, the case: the starter (1 pinned to one core, 2 SCHED_IDLE).
//
// BM_PinnedHost: one render thread runs frames of a fresh library copy, as a
// host whose threads are pinned:
//   case 1, the first thread (which never calls) pins itself to one core
//     once the render thread has started:
//     x_first_free  the render thread's median frame over its median frame
//                   when the first thread stays free
//   case 2, the render thread is pinned to two cores:
//     x_one_thread  its median frame over its median frame with a team of
//                   one (omp_set_num_threads(1)), pinned the same
// Args: the library, the case.

#include <omp.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr auto kAlone = std::chrono::seconds(2);
constexpr auto kTogether = std::chrono::seconds(4);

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

// Every layer's frames on a host thread of its own, at once, for `length`,
// with teams of `team` threads (0: the default); false when a frame failed.
bool together(const std::vector<Layer*>& layers, const std::vector<uint8_t>& picture,
              std::chrono::milliseconds length, int team = 0) {
  std::atomic<bool> stop{false}, failed{false};
  std::vector<std::thread> threads;
  for (Layer* layer : layers) {
    threads.emplace_back([&, layer] {
      if (team > 0) omp_set_num_threads(team);
      if (!layer->run(picture, stop)) failed = true;
    });
  }
  std::this_thread::sleep_for(length);
  stop = true;
  for (auto& t : threads) t.join();
  return !failed;
}

// The fewest frames of one layer over the most of another.
double fewestOverMost(const std::vector<std::unique_ptr<Layer>>& layers) {
  std::size_t fewest = SIZE_MAX, most = 0;
  for (const auto& layer : layers) {
    fewest = std::min(fewest, layer->times.size());
    most = std::max(most, layer->times.size());
  }
  return most > 0 ? double(fewest) / double(most) : 0.0;
}

void BM_HostThreads(benchmark::State& state) {
  const std::string name = kLibraries[state.range(0)];
  const auto hostThreads = std::size_t(state.range(1));
  state.SetLabel(name);
  const testhost::Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/" + name + ".so");
  const std::vector<uint8_t> picture = qovbench::testPicture(kWidth, kHeight, 4);
  for (auto _ : state) {
    std::vector<std::unique_ptr<Layer>> layers;
    for (std::size_t i = 0; i < hostThreads; ++i) {
      layers.push_back(std::make_unique<Layer>(plugin));
      if (layers.back()->instance == nullptr) {
        state.SkipWithError("instantiate failed");
        return;
      }
    }
    // Every layer past its effect's start-up, each alone; the first then
    // alone again for the yardstick.
    bool ok = true;
    std::vector<Layer*> all;
    for (auto& layer : layers) {
      ok = ok && together({layer.get()}, picture, std::chrono::milliseconds(300));
      all.push_back(layer.get());
    }
    layers.front()->times.clear();
    ok = ok && together({layers.front().get()}, picture, kAlone);
    const std::vector<double> aloneTimes = layers.front()->times;
    const double alone = qovbench::median(aloneTimes);
    const double aloneRate = double(aloneTimes.size()) / std::chrono::duration<double>(kAlone).count();
    for (auto& layer : layers) layer->times.clear();
    const auto start = Clock::now();
    ok = ok && together(all, picture, kTogether);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (!ok) {
      state.SkipWithError("a frame failed");
      return;
    }
    double p50 = 0, p99 = 0, worst = 0, frames = 0;
    for (const auto& layer : layers) {
      p50 = std::max(p50, percentile(layer->times, 0.5));
      p99 = std::max(p99, percentile(layer->times, 0.99));
      worst = std::max(worst, percentile(layer->times, 1.0));
      frames += double(layer->times.size());
    }
    const double countRatio = fewestOverMost(layers);
    for (auto& layer : layers) layer->times.clear();
    const auto startOfOnes = Clock::now();
    if (!together(all, picture, kTogether, 1)) {
      state.SkipWithError("a frame failed");
      return;
    }
    const double secondsOfOnes = std::chrono::duration<double>(Clock::now() - startOfOnes).count();
    double framesOfOnes = 0;
    for (const auto& layer : layers) framesOfOnes += double(layer->times.size());
    state.counters["alone_ms"] = alone * 1e3;
    state.counters["alone_p99"] = percentile(aloneTimes, 0.99) / alone;
    state.counters["frames_x_alone"] = frames / seconds / aloneRate;
    state.counters["p50_x_alone"] = p50 / alone;
    state.counters["p99_x_alone"] = p99 / alone;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["count_ratio"] = countRatio;
    state.counters["count_ratio_one_thread"] = fewestOverMost(layers);
    state.counters["one_thread_x_alone"] = framesOfOnes / secondsOfOnes / aloneRate;
  }
}
BENCHMARK(BM_HostThreads)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kLibraries)) - 1, 1), {2, 4, 7}})
    ->ArgNames({"library", "host_threads"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The median frame of an ordinary host thread in a fresh copy of the library
// whose instance and first frames another thread made, after `prepare`.
template <class Prepare>
double medianAfterStarter(const std::string& path, const std::vector<uint8_t>& picture, const Prepare& prepare,
                          bool& ok) {
  const testhost::Plugin plugin(path);
  std::unique_ptr<Layer> layer;
  // The instance too: its creation runs loops, which start the team.
  std::thread([&] {
    prepare();
    layer = std::make_unique<Layer>(plugin);
    std::vector<uint8_t> frame = picture;
    for (int i = 0; i < 3 && ok; ++i) {
      ok = layer->instance != nullptr && plugin.processFrame(layer->instance, frame.data()) == 0;
    }
  }).join();
  ok = ok && together({layer.get()}, picture, std::chrono::milliseconds(1500));
  return qovbench::median(layer->times);
}

// The median frame of a host thread that makes an instance of a fresh copy
// of the library and runs frames for a while, after `prepare` on that
// thread; `meanwhile` runs on the calling thread once that thread has
// started, before it calls the library.
template <class Prepare, class Meanwhile>
double medianOfARenderThread(const std::string& path, const std::vector<uint8_t>& picture, const Prepare& prepare,
                             const Meanwhile& meanwhile, bool& ok) {
  const testhost::Plugin plugin(path);
  std::atomic<bool> go{false};
  double median = 0;
  std::thread render([&] {
    while (!go.load()) std::this_thread::yield();
    prepare();
    Layer layer(plugin);
    std::vector<uint8_t> frame = picture;
    for (int i = 0; i < 3 && ok; ++i) ok = layer.instance != nullptr && plugin.processFrame(layer.instance, frame.data()) == 0;
    const auto until = Clock::now() + std::chrono::milliseconds(1500);
    while (ok && Clock::now() < until) {
      const auto start = Clock::now();
      ok = plugin.processFrame(layer.instance, frame.data()) == 0;
      layer.times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    median = qovbench::median(layer.times);
  });
  meanwhile();
  go = true;
  render.join();
  return median;
}

// Pins the calling thread to `count` cores of its own, from the one it runs
// on; false when the kernel refuses.
bool pinToCores(int count) {
  cpu_set_t mine, pinned;
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return false;
  CPU_ZERO(&pinned);
  CPU_SET(sched_getcpu(), &pinned);
  for (int core = 0; core < CPU_SETSIZE && CPU_COUNT(&pinned) < count; ++core) {
    if (CPU_ISSET(core, &mine)) CPU_SET(core, &pinned);
  }
  return sched_setaffinity(0, sizeof pinned, &pinned) == 0;
}

// One iteration of a benchmark that sets `counter` to the ratio of two median
// frames of the library's, {measured, yardstick} = measure(path, picture, ok).
template <class Measure>
void ratioOfMedians(benchmark::State& state, const std::string& label, const char* counter, const Measure& measure) {
  const std::string name = kLibraries[state.range(0)];
  state.SetLabel(name + ", " + label);
  const std::string path = std::string(QOV_PLUGIN_DIR) + "/" + name + ".so";
  const std::vector<uint8_t> picture = qovbench::testPicture(kWidth, kHeight, 4);
  for (auto _ : state) {
    bool ok = true;
    const auto [measured, yardstick] = measure(path, picture, ok);
    if (!ok) {
      state.SkipWithError("a frame failed, or a thread could not be set up");
      return;
    }
    state.SetIterationTime(measured);
    state.counters[counter] = measured / yardstick;
  }
}

void BM_PinnedHost(benchmark::State& state) {
  if (state.range(1) == 1) {
    ratioOfMedians(state, "first thread pinned to one core", "x_first_free",
                   [](const std::string& path, const std::vector<uint8_t>& picture, bool& ok) {
                     const double free = medianOfARenderThread(path, picture, [] {}, [] {}, ok);
                     cpu_set_t saved;
                     ok = ok && sched_getaffinity(0, sizeof saved, &saved) == 0;
                     const double pinned =
                         medianOfARenderThread(path, picture, [] {}, [&] { ok = ok && pinToCores(1); }, ok);
                     sched_setaffinity(0, sizeof saved, &saved);
                     return std::pair{pinned, free};
                   });
  } else {
    ratioOfMedians(state, "render thread pinned to two cores", "x_one_thread",
                   [](const std::string& path, const std::vector<uint8_t>& picture, bool& ok) {
                     const double team = medianOfARenderThread(path, picture, [&] { ok = ok && pinToCores(2); }, [] {}, ok);
                     const double alone = medianOfARenderThread(path, picture, [&] {
                       ok = ok && pinToCores(2);
                       omp_set_num_threads(1);
                     }, [] {}, ok);
                     return std::pair{team, alone};
                   });
  }
}
// Ripple1 and Morph1, two cases each, one iteration timed by hand.
void ratioCases(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{0, 2}, {1, 2}})->ArgNames({"library", "case"})->Iterations(1)->UseManualTime();
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PinnedHost)->Apply(ratioCases);

void BM_AfterAStarter(benchmark::State& state) {
  const bool pinned = state.range(1) == 1;
  ratioOfMedians(state, pinned ? "pinned starter" : "SCHED_IDLE starter", "x_ordinary_starter",
                 [&](const std::string& path, const std::vector<uint8_t>& picture, bool& ok) {
                   const double ordinary = medianAfterStarter(path, picture, [] {}, ok);
                   const double after = medianAfterStarter(path, picture, [&] {
                     if (pinned) {
                       ok = ok && pinToCores(1);
                     } else {
                       const sched_param idle{};
                       ok = ok && pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) == 0;
                     }
                   }, ok);
                   return std::pair{after, ordinary};
                 });
}
BENCHMARK(BM_AfterAStarter)->Apply(ratioCases);

}  // namespace
