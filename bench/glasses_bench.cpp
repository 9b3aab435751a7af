// The eight colour-glasses combiners and the ChromaDepth combine on two
// 1920 x 1080 eyes, 3 and 4 bytes (4 with alpha), each beside a memcpy of
// one eye.

#include <cstdint>
#include <vector>

#include "bench/support.h"
#include "stereo/frames.h"
#include "stereo/glasses/glasses.h"

namespace {

constexpr int kW = 1920, kH = 1080;

using Routine = int (*)(const stereo::MultiFrame*, const stereo::MultiFrame*, bool, bool, bool, int32_t);

void BM_Combine(benchmark::State& state, Routine routine, int32_t destinationCode) {
  const int bpp = static_cast<int>(state.range(0));
  const std::size_t bytes = std::size_t{kW} * kH * static_cast<std::size_t>(bpp);
  std::vector<uint8_t> eye1(bytes), eye2(bytes), out(bytes), spare(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    eye1[i] = static_cast<uint8_t>(i * 7);
    eye2[i] = static_cast<uint8_t>(i * 13 + 5);
  }
  const stereo::MultiFrame source{stereo::Frames, bpp, eye1.data(), kW, kH, eye2.data(), kW, kH};
  const stereo::MultiFrame destination{destinationCode, bpp, out.data(), kW, kH, spare.data(), kW, kH};
  for (auto _ : state) {
    if (routine(&source, &destination, false, false, true, bpp) != 0) state.SkipWithError("routine refused");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  qovbench::reportAgainstMemcpy(state, bytes);
}

// Red-green and red-blue with their own colours; their variant 2 runs the
// red-cyan formula, measured as RedCyan.
BENCHMARK_CAPTURE(BM_Combine, RedGreen, stereo::combineFromEyesToRedGreen, stereo::RedGreen)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, RedBlue, stereo::combineFromEyesToRedBlue, stereo::RedBlue)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, RedCyan, stereo::combineFromEyesToRedCyan, stereo::RedCyan)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, YellowBlue, stereo::combineFromEyesToYellowBlue, stereo::YellowBlue)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, SepiaBlue, stereo::combineFromEyesToSepiaBlue, stereo::SepiaBlue)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, AmberBlue, stereo::combineFromEyesToAmberBlue, stereo::AmberBlue)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, LightYellowLilac, stereo::combineFromEyesToLightYellowLilac, stereo::LightYellowLilac)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, GreenPurple, stereo::combineFromEyesToGreenPurple, stereo::GreenPurple)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Combine, ChromaDepth, stereo::combineFromEyesToChromaDepth, stereo::ChromaDepth)
    ->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
