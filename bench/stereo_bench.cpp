// Every split, combine and copy of the spatial layouts on two eyes of
// 1920 x 1080 and 3840 x 2160 pixels, 3-byte pixels and 4-byte pixels (alpha
// carried, and opaque), each beside a memcpy of one eye measured in the same
// run.

#include <cstdint>
#include <utility>
#include <vector>

#include "bench/support.h"
#include "stereo/layouts.h"

namespace {

int framesCopy(const stereo::MultiFrame* s, const stereo::MultiFrame* d, bool swapS, bool swapD, bool, int32_t bpp) {
  return stereo::copyFromFramesToFrames(s, d, swapS, swapD, bpp);
}
int copyOutput(const stereo::MultiFrame* s, const stereo::MultiFrame* d, bool swapS, bool swapD, bool, int32_t bpp) {
  return stereo::combineFromEyesToCopy(s, d, swapS, swapD, bpp);
}

// Arguments: bytes per pixel, alpha flag, width, height.
void BM_Layout(benchmark::State& state, stereo::LayoutRoutine routine) {
  const int bpp = static_cast<int>(state.range(0));
  const bool alpha = state.range(1) != 0;
  const int w = static_cast<int>(state.range(2)), h = static_cast<int>(state.range(3));
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * std::size_t(bpp);
  std::vector<uint8_t> s1(bytes), s2(bytes), d1(bytes, 1), d2(bytes, 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    s1[i] = uint8_t(i * 7);
    s2[i] = uint8_t(i * 13);
  }
  const stereo::MultiFrame source{stereo::Frames, bpp, s1.data(), w, h, s2.data(), w, h};
  const stereo::MultiFrame destination{stereo::Frames, bpp, d1.data(), w, h, d2.data(), w, h};
  const qovbench::LoopTimer loop;
  for (auto _ : state) {
    if (routine(&source, &destination, false, false, alpha, bpp) != 0) {
      state.SkipWithError("refused");
      break;
    }
    benchmark::DoNotOptimize(d1.data());
    benchmark::DoNotOptimize(d2.data());
    benchmark::ClobberMemory();
  }
  qovbench::reportAgainstMemcpy(state, bytes, loop.seconds());
}

// The pixel paths (3 bytes, 4 bytes with the alpha flag, 4 bytes without) at
// both frame sizes.
void pathArgs(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    b->Args({3, 1, w, h})->Args({4, 1, w, h})->Args({4, 0, w, h});
  }
  b->ArgNames({"bpp", "alpha", "w", "h"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Layout, FramesToFrames, framesCopy)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, CopyOutput, copyOutput)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, SideBySideSplit, stereo::splitFromSideBySideToEyes)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, SideBySideCombine, stereo::combineFromEyesToSideBySide)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, TopBottomSplit, stereo::splitFromTopBottomToEyes)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, TopBottomCombine, stereo::combineFromEyesToTopBottom)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, LinesCombine, stereo::combineFromEyesToLines)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, ColumnsCombine, stereo::combineFromEyesToColumns)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Layout, CheckerboardCombine, stereo::combineFromEyesToCheckerboard)->Apply(pathArgs);

}  // namespace
