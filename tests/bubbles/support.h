#pragma once
// Shared by the lens-bubble tests: parameter sets by name, instance states
// made by the effect's own creation, generators of the tests' own, and eye
// images with guard bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effects/bubbles/frame.h"
#include "effects/bubbles/hooks.h"
#include "effects/bubbles/state.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for possibly negative (a
// false -Wstringop-overflow), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop
#include "tests/support/counting_draws.h"
#include "tests/support/parameter_sets.h"

namespace bubbles::testing {

using Parameters = testsupport::ParameterSets<kBubbles1Parameters>;
using Values = Parameters::Values;
using testsupport::Changes;

inline Values defaults() { return Parameters::defaults(); }
inline Values with(const Changes& changes, Values values = defaults()) { return Parameters::with(changes, values); }

using testsupport::CountingDraws;

using testsupport::ScriptedDraws;

// A state made by the effect's creation.
class Instance {
 public:
  Instance(int32_t width, int32_t height, int32_t bytesPerPixel) : state_(std::make_unique<BubblesState>()) {
    ok_ = createState(*state_, width, height, bytesPerPixel) == 0;
  }
  bool ok() const { return ok_; }
  BubblesState& state() { return *state_; }

 private:
  std::unique_ptr<BubblesState> state_;
  bool ok_ = false;
};

// Input and output eyes with guard bytes.
using Eyes = testsupport::GuardedEyes;

// Input bytes that differ from pixel to pixel and from frame to frame, with
// every alpha value.
inline void fillInput(testsupport::GuardedImage& image, int eye, int frame) {
  uint8_t* p = image.data();
  for (std::size_t i = 0; i < image.size(); ++i) {
    const std::size_t pixel = i / std::size_t(image.bytesPerPixel());
    p[i] = uint8_t(pixel * 13 + (pixel >> 5) * 7 + (i % 4) * 71 + std::size_t(frame) * 29 + std::size_t(eye) * 101);
  }
}

inline std::vector<WarpPoint> mapOf(const WarpPoint* map, std::size_t entries) { return {map, map + entries}; }

inline bool sameBits(const std::vector<WarpPoint>& a, const std::vector<WarpPoint>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(WarpPoint)) == 0;
}

}  // namespace bubbles::testing
