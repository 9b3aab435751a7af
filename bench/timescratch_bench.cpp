// Qov3DScratch2 and Qov3DScratch1 whole frames through plugMain, each beside
// a memcpy of one frame from main memory: at the defaults and with "Luma
// Time Warp" at 1, which spreads the pixels over more history frames. Past
// the first 64 frames, so every history frame has been written once.
//   median_ms, x_memcpy: one processFrame, and over one memcpy of its bytes;
//   first64_ms: one of the first 64 frames, which also fault in the pages
//     of the history frame they write;
//   created_MiB, after64_MiB: resident memory the instance added at creation
//     and after 64 frames (the history is allocated whole but costs memory
//     only as its frames are written). The C allocator is kept from raising
//     its threshold for mapping large blocks: it raises it whenever a
//     mapped block is freed, and then serves the next instance's frame
//     buffers (the shell's: the history is mapped from the system) from
//     memory an earlier one left resident, which no figure of this run could
//     tell apart.

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support.h"
#include "tests/host/plugin_host.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kNames[] = {"Qov3DScratch2", "Qov3DScratch1"};

double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / double(1 << 20);
}

// Arguments: deliverable, width, height, bits per pixel, threads, "Luma Time Warp" at 1 (0, 1).
void BM_Scratch(benchmark::State& state) {
  const std::string name = kNames[state.range(0)];
  const auto w = uint32_t(state.range(1)), h = uint32_t(state.range(2));
  const int bpp = int(state.range(3)) / 8;
  const qovbench::ThreadCount threads(int(state.range(4)));
  const bool warped = state.range(5) != 0;
  state.SetLabel(name + (warped ? " Luma Time Warp 1" : " defaults"));
  static const bool kFixedThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
  benchmark::DoNotOptimize(kFixedThreshold);

  testhost::Plugin plugin(std::string(QOV_PLUGIN_DIR) + "/" + name + ".so");
  const double before = residentMiB();
  void* inst = plugin.instantiate(w, h, bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
  if (inst == nullptr) {
    state.SkipWithError("instantiate failed");
    return;
  }
  const double created = residentMiB() - before;
  if (warped) plugin.setParameter(inst, uint32_t(plugin.parameterIndex("Luma Time Warp")), 1.0f);
  const std::vector<uint8_t> picture = qovbench::testPicture(w, h, bpp);
  std::vector<uint8_t> frame = picture;
  std::vector<double> firstTimes;
  for (int i = 0; i < 64; ++i) {
    std::copy(picture.begin(), picture.end(), frame.begin());
    const auto start = Clock::now();
    plugin.processFrame(inst, frame.data());
    firstTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const double after64 = residentMiB() - before;
  const std::vector<double> times = qovbench::timeEachFrame(state, plugin, inst, picture, frame);
  plugin.deInstantiate(inst);
  qovbench::reportMedianFrame(state, times, frame.size());
  state.counters["first64_ms"] = qovbench::median(firstTimes) * 1e3;
  state.counters["created_MiB"] = created;
  state.counters["after64_MiB"] = after64;
}

void scratchArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"plugin", "w", "h", "bits", "threads", "warp"});
  for (int64_t deliverable = 0; deliverable < 2; ++deliverable) {
    for (int64_t warped : {0, 1}) {
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1920, 1080}, {3840, 2160}}) {
        for (int64_t bits : {24, 32}) b->Args({deliverable, w, h, bits, 8, warped});
      }
    }
    b->Args({deliverable, 1920, 1080, 32, 1, 0});
  }
}
BENCHMARK(BM_Scratch)->Apply(scratchArguments)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
