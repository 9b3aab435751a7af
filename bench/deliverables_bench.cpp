// Every shipped deliverable through plugMain with its default parameters and
// the default OpenMP environment, as a host runs it:
//   BM_Frame: one processFrame at 1920 x 1080 and 3840 x 2160, 24 and 32 bits,
//     on an idle machine, and at 1920 x 1080 x 32 again while the benchmark
//     keeps as many spinning threads as the process may use cores busy
//     (x_idle: that frame over the idle one of the same run).
//   BM_WarmUp: an instance's first 200 frames at 1920 x 1080 and
//     3840 x 2160, 32 bits, in a freshly loaded copy of the library, so that
//     tables a library builds once are paid for too: create_ms (instantiate),
//     first_frame_ms, warmup_ms (median of frames 2-64), steady_ms (median of
//     frames 130-200) and warmup_x_steady, their ratio. Each figure is the
//     median over the iterations.
// x_memcpy: the frame over one memcpy of its bytes from main memory.
//
// BM_Frame also times each deliverable at 1920 x 1080 x 32 with "3D Output
// Type" set through plugMain to the first red-cyan layout (output:1), whose
// combine costs more than the default Frames output. Old against new in one
// run: QOV_BENCH_BASELINE=DIR gives every BM_Frame case of a
// deliverable whose library DIR holds under the same name (say a copy of
// build/release/plugins/Qov3DGlowPull1.so taken before a change) a twin right
// after it, build:1, labelled "baseline". Repetitions interleaved at random
// keep the two apart from the machine's drift (plugin:N counts from 0 in the
// order of QOV_DELIVERABLE_NAMES; the label names the deliverable):
//   QOV_BENCH_BASELINE=/tmp/base qov_bench_deliverables --benchmark_filter=BM_Frame/plugin:11/
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/support.h"
#include "stereo/frames.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> deliverables() {
  std::vector<std::string> names;
  std::stringstream list(QOV_DELIVERABLE_NAMES);
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::string pluginPath(int index) { return std::string(QOV_PLUGIN_DIR) + "/" + deliverables()[index] + ".so"; }

// The deliverable's library in QOV_BENCH_BASELINE, or "" when there is none.
std::string baselinePath(int index) {
  const char* folder = std::getenv("QOV_BENCH_BASELINE");
  if (folder == nullptr || *folder == '\0') return "";
  const std::string path = std::string(folder) + "/" + deliverables()[index] + ".so";
  return std::filesystem::exists(path) ? path : "";
}

// A "3D Output Type" value that selects the first red-cyan layout.
float redCyanOutput() {
  const auto count = static_cast<int32_t>(stereo::outputLayouts.size());
  for (int32_t i = 0; i < count; ++i) {
    if (stereo::outputLayouts[std::size_t(i)] == stereo::RedCyan) return (float(i) + 0.5f) / float(count);
  }
  return 0.0f;
}

// A busy machine: one thread spinning per core the process may use, from
// construction to destruction.
class BackgroundLoad {
 public:
  BackgroundLoad() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    for (int i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++spins);
      });
    }
    // Let every spinner reach a core before anything is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ~BackgroundLoad() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Idle medians per (deliverable, width, height, bits, output, build), for
// x_idle.
using FrameKey = std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t, int64_t>;
std::map<FrameKey, double>& idleSeconds() {
  static std::map<FrameKey, double> figures;
  return figures;
}

// Args: deliverable, width, height, bits, loaded (0, 1), output (0 the
// deliverable's default, 1 red-cyan), build (0 this one, 1 the baseline).
void BM_Frame(benchmark::State& state) {
  const int index = int(state.range(0));
  const auto width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
  const int bytesPerPixel = int(state.range(3)) / 8;
  const bool loaded = state.range(4) != 0;
  const bool redCyan = state.range(5) != 0, baseline = state.range(6) != 0;
  state.SetLabel(deliverables()[index] + (baseline ? " baseline" : "") + (redCyan ? " red-cyan" : "") +
                 (loaded ? " loaded" : " idle"));
  testhost::Plugin plugin(baseline ? baselinePath(index) : pluginPath(index));
  void* instance = plugin.instantiate(width, height, bytesPerPixel == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (instance == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  const int outputType = plugin.parameterIndex("3D Output Type");
  if (redCyan && (outputType < 0 || plugin.setParameter(instance, uint32_t(outputType), redCyanOutput()) != 0)) {
    plugin.deInstantiate(instance);
    state.SkipWithError("setting \"3D Output Type\" failed");
    return;
  }
  const std::vector<uint8_t> picture = qovbench::testPicture(width, height, bytesPerPixel);
  std::vector<uint8_t> frame = picture;
  // Past the start-up of every effect (the morph settles after 21 frames, the
  // time scratches have written each of their 64 history slots once).
  // The picture is put back before every frame, untimed, so that effects keyed
  // on the input keep working on a picture rather than on their own output.
  for (int i = 0; i < 70; ++i) {
    std::copy(picture.begin(), picture.end(), frame.begin());
    plugin.processFrame(instance, frame.data());
  }
  std::vector<double> times;
  {
    std::unique_ptr<BackgroundLoad> load;
    if (loaded) load = std::make_unique<BackgroundLoad>();
    for (auto _ : state) {
      std::copy(picture.begin(), picture.end(), frame.begin());
      const auto start = Clock::now();
      const uint32_t answer = plugin.processFrame(instance, frame.data());
      times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (answer != 0) {
        state.SkipWithError("processFrame failed");
        break;
      }
      benchmark::DoNotOptimize(frame.data());
    }
  }
  plugin.deInstantiate(instance);
  const double frameSeconds = qovbench::median(times);
  const FrameKey key{state.range(0), state.range(1), state.range(2), state.range(3), state.range(5), state.range(6)};
  state.counters["median_ms"] = frameSeconds * 1e3;
  state.counters["x_memcpy"] = frameSeconds / qovbench::memcpySeconds(frame.size());
  if (!loaded) {
    idleSeconds()[key] = frameSeconds;
  } else if (const auto idle = idleSeconds().find(key); idle != idleSeconds().end()) {
    state.counters["x_idle"] = frameSeconds / idle->second;
  }
}

void frameArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"plugin", "w", "h", "bits", "loaded", "output", "build"});
  for (int64_t i = 0; i < int64_t(deliverables().size()); ++i) {
    const bool twin = !baselinePath(int(i)).empty();
    const auto add = [&](int64_t w, int64_t h, int64_t bits, int64_t loaded, int64_t output) {
      b->Args({i, w, h, bits, loaded, output, 0});
      if (twin) b->Args({i, w, h, bits, loaded, output, 1});
    };
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
      for (int64_t bits : {24, 32}) add(w, h, bits, 0, 0);
    }
    add(1920, 1080, 32, 0, 1);
    add(1920, 1080, 32, 1, 0);
  }
}
BENCHMARK(BM_Frame)->Apply(frameArguments)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: deliverable, width, height. Each iteration loads a fresh copy of the
// library and times its instance's first 200 frames one by one, the picture
// put back before each, untimed, as BM_Frame does.
void BM_WarmUp(benchmark::State& state) {
  const int index = int(state.range(0));
  const auto width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
  state.SetLabel(deliverables()[index]);
  const std::vector<uint8_t> picture = qovbench::testPicture(width, height, 4);
  std::vector<uint8_t> frame = picture;
  constexpr int kFrames = 200;
  const auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  std::vector<double> create, first, warmup, steady;
  for (auto _ : state) {
    testhost::Plugin plugin(pluginPath(index));
    const auto start = Clock::now();
    void* instance = plugin.instantiate(width, height, shell::kBitDepth32);
    create.push_back(seconds(start, Clock::now()));
    if (instance == nullptr) {
      state.SkipWithError("instantiate failed");
      return;
    }
    std::vector<double> times;
    uint32_t answer = 0;
    for (int f = 0; f < kFrames && answer == 0; ++f) {
      std::copy(picture.begin(), picture.end(), frame.begin());
      const auto begin = Clock::now();
      answer = plugin.processFrame(instance, frame.data());
      times.push_back(seconds(begin, Clock::now()));
      benchmark::DoNotOptimize(frame.data());
    }
    plugin.deInstantiate(instance);
    if (answer != 0) {
      state.SkipWithError("processFrame failed");
      return;
    }
    state.SetIterationTime(create.back() + std::accumulate(times.begin(), times.end(), 0.0));
    // Frames are counted from 1.
    first.push_back(times[0]);
    warmup.push_back(qovbench::median(std::vector<double>(times.begin() + 1, times.begin() + 64)));
    steady.push_back(qovbench::median(std::vector<double>(times.begin() + 129, times.begin() + 200)));
  }
  state.counters["create_ms"] = qovbench::median(create) * 1e3;
  state.counters["first_frame_ms"] = qovbench::median(first) * 1e3;
  state.counters["warmup_ms"] = qovbench::median(warmup) * 1e3;
  state.counters["steady_ms"] = qovbench::median(steady) * 1e3;
  state.counters["warmup_x_steady"] = qovbench::median(warmup) / qovbench::median(steady);
}

void warmUpArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"plugin", "w", "h"});
  for (int64_t i = 0; i < int64_t(deliverables().size()); ++i) {
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) b->Args({i, w, h});
  }
}
BENCHMARK(BM_WarmUp)->Apply(warmUpArguments)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
