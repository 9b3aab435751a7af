// The constant-alpha composite and the "FX Amount" mix on one 1920 x 1080 eye.

#include <vector>

#include "bench/support.h"
#include "shell/eye_mix.h"

namespace {

// Times shell::compositeFrames and shell::mixFxAmount on one 1920 x 1080 eye: each benchmark fills
// two source buffers with differing byte patterns, runs the routine into a third buffer every
// iteration, and reports the loop time against a memcpy of one buffer's bytes.
constexpr int kW = 1920, kH = 1080;

void BM_CompositeFrames(benchmark::State& state) {
  const int bpp = static_cast<int>(state.range(0));
  const auto type = static_cast<platform::AlphaType>(state.range(1));
  std::vector<uint8_t> a(size_t{kW} * kH * bpp), b(a.size()), d(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // The products wrap modulo 256, so the two buffers differ: at i = 40, a gets 280 mod 256 = 24
    // and b gets 520 mod 256 = 8.
    a[i] = uint8_t(i * 7);
    b[i] = uint8_t(i * 13);
  }
  const qovbench::LoopTimer loop;
  for (auto _ : state) {
    shell::compositeFrames(d.data(), a.data(), b.data(), kW, kH, bpp, 100, type);
    benchmark::DoNotOptimize(d.data());
  }
  // One eye is a.size() bytes, 1920 * 1080 * 3 = 6,220,800 at bpp 3.
  qovbench::reportAgainstMemcpy(state, a.size(), loop.seconds());
}
BENCHMARK(BM_CompositeFrames)->Args({3, 0})->Args({4, 3})->Args({4, 5})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MixFxAmount(benchmark::State& state) {
  const int bpp = static_cast<int>(state.range(0));
  std::vector<uint8_t> a(size_t{kW} * kH * bpp), b(a.size()), d(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = uint8_t(i * 7);
    b[i] = uint8_t(i * 13);
  }
  const qovbench::LoopTimer loop;
  for (auto _ : state) {
    shell::mixFxAmount(d.data(), a.data(), b.data(), kW, kH, bpp, 100);
    // Marks the output as used so the mix cannot be optimised away.
    benchmark::DoNotOptimize(d.data());
  }
  qovbench::reportAgainstMemcpy(state, a.size(), loop.seconds());
}
BENCHMARK(BM_MixFxAmount)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
