// Every shipped deliverable through plugMain with its default parameters and
// the default OpenMP environment, as a host runs it:
//   BM_Frame: one processFrame at 1920 x 1080 and 3840 x 2160, 24 and 32 bits,
//     on an idle machine, and at 1920 x 1080 x 32 again while the benchmark
//     keeps as many spinning threads as the process may use cores busy
//     (x_idle: that frame over the idle one of the same run).
//   BM_CreateAndFirstFrame: instantiate and the first processFrame at
//     1920 x 1080 x 32 in a freshly loaded copy of the library, so that tables
//     a library builds once are paid for too.
// x_memcpy: the frame over one memcpy of its bytes from main memory.

#include <sched.h>

#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/support.h"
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

// Idle medians per (deliverable, width, height, bits), for x_idle.
std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, double>& idleSeconds() {
  static std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, double> figures;
  return figures;
}

// Args: deliverable, width, height, bits, loaded (0, 1).
void BM_Frame(benchmark::State& state) {
  const int index = int(state.range(0));
  const auto width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
  const int bytesPerPixel = int(state.range(3)) / 8;
  const bool loaded = state.range(4) != 0;
  state.SetLabel(deliverables()[index] + (loaded ? " loaded" : " idle"));
  testhost::Plugin plugin(pluginPath(index));
  void* instance = plugin.instantiate(width, height, bytesPerPixel == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (instance == nullptr) {
    state.SkipWithError("instantiate failed");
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
  const auto key = std::tuple{state.range(0), state.range(1), state.range(2), state.range(3)};
  state.counters["median_ms"] = frameSeconds * 1e3;
  state.counters["x_memcpy"] = frameSeconds / qovbench::memcpySeconds(frame.size());
  if (!loaded) {
    idleSeconds()[key] = frameSeconds;
  } else if (const auto idle = idleSeconds().find(key); idle != idleSeconds().end()) {
    state.counters["x_idle"] = frameSeconds / idle->second;
  }
}

void frameArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"plugin", "w", "h", "bits", "loaded"});
  for (int64_t i = 0; i < int64_t(deliverables().size()); ++i) {
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
      for (int64_t bits : {24, 32}) b->Args({i, w, h, bits, 0});
    }
    b->Args({i, 1920, 1080, 32, 1});
  }
}
BENCHMARK(BM_Frame)->Apply(frameArguments)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: deliverable. Each iteration loads a fresh copy of the library.
void BM_CreateAndFirstFrame(benchmark::State& state) {
  const int index = int(state.range(0));
  state.SetLabel(deliverables()[index]);
  constexpr uint32_t kWidth = 1920, kHeight = 1080;
  const std::vector<uint8_t> picture = qovbench::testPicture(kWidth, kHeight, 4);
  qovbench::timeCreateAndFirstFrame(
      state, [&] { return testhost::Plugin(pluginPath(index)); }, kWidth, kHeight, picture);
}
BENCHMARK(BM_CreateAndFirstFrame)
    ->DenseRange(0, int64_t(deliverables().size()) - 1)
    ->ArgName("plugin")
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
