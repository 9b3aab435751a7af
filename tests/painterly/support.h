#pragma once
// Shared by the painterly tests: parameter sets, instances made by the
// effect's own creation halves drawing from generators of their own, and eye
// images with guard bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effects/painterly/frame.h"
#include "effects/painterly/hooks.h"
#include "effects/painterly/state.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for possibly negative (a
// false -Wstringop-overflow), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop
#include "tests/support/counting_draws.h"
#include "tests/support/parameter_sets.h"

namespace painterly::testing {

using Parameters = testsupport::ParameterSets<kBrushes1Parameters>;
using Values = Parameters::Values;
using testsupport::Changes;

inline Values defaults() { return Parameters::defaults(); }
inline Values with(const Changes& changes, Values values = defaults()) { return Parameters::with(changes, values); }

using testsupport::CountingDraws;

// An instance made by the two creation halves, as the shell calls them, with
// a generator of its own: two instances made alike hold the same noise and
// seed the same cloud.
class Instance {
 public:
  Instance(int32_t width, int32_t height, int32_t bytesPerPixel, float mode = 0.27f)
      : state_(std::make_unique<PainterlyState>()), draws_(std::make_unique<CountingDraws>()) {
    ok_ = createImages(*state_, width, height, bytesPerPixel) == 0 &&
          createTables(*state_, mode, RandomDraw(*draws_)) == 0;
  }
  bool ok() const { return ok_; }
  PainterlyState& state() { return *state_; }
  RandomDraw draw() { return RandomDraw(*draws_); }
  int64_t draws() const { return draws_->count(); }

 private:
  std::unique_ptr<PainterlyState> state_;
  std::unique_ptr<CountingDraws> draws_;
  bool ok_ = false;
};

// Input and output eyes with guard bytes.
using Eyes = testsupport::GuardedEyes;

// Input bytes that change with the frame, with every luma and some runs of
// equal pixels, so that keys, samples and wraps all occur.
inline void fillInput(testsupport::GuardedImage& image, int eye, int frame) {
  uint8_t* p = image.data();
  for (std::size_t i = 0; i < image.size(); ++i) {
    const std::size_t pixel = i / std::size_t(image.bytesPerPixel());
    p[i] = uint8_t((pixel / 3) * 37 + (i % 4) * 71 + std::size_t(frame) * 29 + std::size_t(eye) * 101 + (pixel >> 6));
  }
}

inline std::vector<uint8_t> bytesOf(const uint8_t* data, std::size_t size) { return {data, data + size}; }

}  // namespace painterly::testing
