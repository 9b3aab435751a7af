// The colour-glasses splitters and combiners of every family and the
// ChromaDepth split and combine on two eyes of 1920 x 1080 and 3840 x 2160
// pixels, 3-byte pixels and 4-byte pixels (alpha carried, and opaque), each
// beside a memcpy of one eye measured in the same run.

#include <cstdint>
#include <utility>
#include <vector>

#include "bench/support.h"
#include "stereo/frames.h"
#include "stereo/glasses/glasses.h"

namespace {

using Routine = int (*)(const stereo::MultiFrame*, const stereo::MultiFrame*, bool, bool, bool, int32_t);

// Arguments: bytes per pixel, alpha flag, width, height.
void BM_Glasses(benchmark::State& state, Routine routine, int32_t destinationCode) {
  const int bpp = static_cast<int>(state.range(0));
  const bool alpha = state.range(1) != 0;
  const int w = static_cast<int>(state.range(2)), h = static_cast<int>(state.range(3));
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * std::size_t(bpp);
  std::vector<uint8_t> eye1(bytes), eye2(bytes), out1(bytes), out2(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    eye1[i] = static_cast<uint8_t>(i * 7);
    eye2[i] = static_cast<uint8_t>(i * 13 + 5);
  }
  const stereo::MultiFrame source{stereo::Frames, bpp, eye1.data(), w, h, eye2.data(), w, h};
  const stereo::MultiFrame destination{destinationCode, bpp, out1.data(), w, h, out2.data(), w, h};
  const qovbench::LoopTimer loop;
  for (auto _ : state) {
    if (routine(&source, &destination, false, false, alpha, bpp) != 0) {
      state.SkipWithError("refused");
      break;
    }
    benchmark::DoNotOptimize(out1.data());
    benchmark::DoNotOptimize(out2.data());
    benchmark::ClobberMemory();
  }
  qovbench::reportAgainstMemcpy(state, bytes, loop.seconds());
}

void pathArgs(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    b->Args({3, 1, w, h})->Args({4, 1, w, h})->Args({4, 0, w, h});
  }
  b->ArgNames({"bpp", "alpha", "w", "h"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The sepia-blue splitter always refuses, so it has no figure. Red-green and
// red-blue combine with their own colours; their variant 2 runs the red-cyan
// formula, measured as RedCyan.
BENCHMARK_CAPTURE(BM_Glasses, RedGreenSplit, stereo::splitFromRedGreenToEyes, stereo::RedGreen)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, RedBlueSplit, stereo::splitFromRedBlueToEyes, stereo::RedBlue)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, RedCyanSplit, stereo::splitFromRedCyanToEyes, stereo::RedCyan)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, YellowBlueSplit, stereo::splitFromYellowBlueToEyes, stereo::YellowBlue)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, AmberBlueSplit, stereo::splitFromAmberBlueToEyes, stereo::AmberBlue)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, LightYellowLilacSplit, stereo::splitFromLightYellowLilacToEyes,
                  stereo::LightYellowLilac)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, GreenPurpleSplit, stereo::splitFromGreenPurpleToEyes, stereo::GreenPurple)
    ->Apply(pathArgs);

BENCHMARK_CAPTURE(BM_Glasses, RedGreenCombine, stereo::combineFromEyesToRedGreen, stereo::RedGreen)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, RedBlueCombine, stereo::combineFromEyesToRedBlue, stereo::RedBlue)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, RedCyanCombine, stereo::combineFromEyesToRedCyan, stereo::RedCyan)->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, YellowBlueCombine, stereo::combineFromEyesToYellowBlue, stereo::YellowBlue)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, SepiaBlueCombine, stereo::combineFromEyesToSepiaBlue, stereo::SepiaBlue)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, AmberBlueCombine, stereo::combineFromEyesToAmberBlue, stereo::AmberBlue)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, LightYellowLilacCombine, stereo::combineFromEyesToLightYellowLilac,
                  stereo::LightYellowLilac)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, GreenPurpleCombine, stereo::combineFromEyesToGreenPurple, stereo::GreenPurple)
    ->Apply(pathArgs);

BENCHMARK_CAPTURE(BM_Glasses, ChromaDepthSplit, stereo::splitFromChromaDepthToEyes, stereo::Frames)
    ->Apply(pathArgs);
BENCHMARK_CAPTURE(BM_Glasses, ChromaDepthCombine, stereo::combineFromEyesToChromaDepth, stereo::ChromaDepth)
    ->Apply(pathArgs);

}  // namespace
