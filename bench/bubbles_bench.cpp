// Qov3DBubbles1 creation, which its frames in qov_bench_settings leave out:
// the first instance of a freshly loaded library (which builds the bump
// table) and a later one. median_ms is the median instantiate.

#include <chrono>
#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DBubbles1.so";

// Args: width, height, threads, fresh library (0, 1). Every fresh library
// keeps its table until the process ends, so the fresh case runs a few times.
void BM_BubblesCreation(benchmark::State& state) {
  const auto w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
  const qovbench::ThreadCount threads(int(state.range(2)));
  const bool fresh = state.range(3) != 0;
  state.SetLabel(fresh ? "first instance of a library" : "later instance");
  std::vector<double> times;
  testhost::Plugin loaded(kPath);
  if (!fresh) loaded.deInstantiate(loaded.instantiate(w, h, shell::kBitDepth32));
  for (auto _ : state) {
    state.PauseTiming();
    const testhost::Plugin plugin = fresh ? testhost::Plugin(kPath) : loaded;
    state.ResumeTiming();
    const auto start = Clock::now();
    void* inst = plugin.instantiate(w, h, shell::kBitDepth32);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (inst == nullptr) {
      state.SkipWithError("instantiate failed");
      break;
    }
    plugin.deInstantiate(inst);
  }
  state.counters["median_ms"] = qovbench::median(times) * 1e3;
}
BENCHMARK(BM_BubblesCreation)
    ->ArgNames({"w", "h", "threads", "fresh"})
    ->Args({1920, 1080, 8, 1})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 8, 0})
    ->Args({3840, 2160, 8, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
