#pragma once
// Shared by the sine-wave tests: parameter sets, instances built through the
// effect's own set-up hooks, and eye images whose pixels spell out where they
// came from.

#include <array>
#include <cstdint>
#include <span>

#include "effects/sinewarp/identity.h"
#include "effects/sinewarp/state.h"
#include "shell/instance.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for possibly negative (a
// false -Wstringop-overflow), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace sinewarp::testing {

using Values = std::array<float, param::kCount>;

inline const auto& tableOf(Variant v) {
  static_assert(kRipple1Parameters.size() == kRipple2Parameters.size());
  switch (v) {
    case Variant::TwoAxis:
      return kRipple1Parameters;
    case Variant::Diagonal:
      return kRipple2Parameters;
    case Variant::Envelope:
    default:
      return kRipple3Parameters;
  }
}

inline Values defaultsOf(Variant v) {
  Values values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = tableOf(v)[i].defaultValue;
  return values;
}

inline const char* nameOf(Variant v) {
  switch (v) {
    case Variant::TwoAxis:
      return "Qov3DRipple1";
    case Variant::Diagonal:
      return "Qov3DRipple2";
    case Variant::Envelope:
    default:
      return "Qov3DRipple3";
  }
}

// The wave strengths: one for the row-wave members, two for the two-axis one.
inline void silenceWave(Variant v, Values& values) {
  if (v == Variant::TwoAxis) {
    values[param::kSineStrengthX] = 0.0f;
    values[param::kTwoAxisStrengthY] = 0.0f;
  } else {
    values[param::kSineStrengthY] = 0.0f;
  }
}

// Byte k of eye `eye` at (x, y): column in bytes 0 and 1, row in bytes 2 and 3,
// the eye in the high bits; exact for frames up to 8191 x 16383.
inline uint8_t coordinateByte(int eye, int x, int y, int k) {
  switch (k) {
    case 0:
      return static_cast<uint8_t>(x & 0xFF);
    case 1:
      return static_cast<uint8_t>((x >> 8) | (eye == 2 ? 0x80 : 0));
    case 2:
      return static_cast<uint8_t>(y & 0xFF);
    default:
      return static_cast<uint8_t>((y >> 8) | (eye == 2 ? 0x80 : 0x40));
  }
}

inline void fillCoordinates(testsupport::GuardedImage& image, int eye) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      for (int k = 0; k < image.bytesPerPixel(); ++k) image.pixel(x, y)[k] = coordinateByte(eye, x, y, k);
}

// A sine-wave instance made by the effect's set-up hooks alone, as the shell
// would call them, and released by its teardown.
class EffectInstance {
 public:
  EffectInstance(Variant variant, int32_t width, int32_t height, int32_t bytesPerPixel) {
    obj_.frameWidth = width;
    obj_.frameHeight = height;
    obj_.bitDepth = bytesPerPixel == 4 ? 2 : 1;
    ok_ = setupImages(obj_) == 0 && setupFor(variant)(obj_) == 0;
  }
  ~EffectInstance() { teardown(obj_); }
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;

  bool ok() const { return ok_; }
  SineWarpState& state() { return stateOf(obj_); }
  shell::PlugObj& obj() { return obj_; }
  std::size_t imageBytes() const {
    return std::size_t(obj_.frameWidth) * std::size_t(obj_.frameHeight) *
           std::size_t(shell::bytesPerPixelForBitDepth(obj_.bitDepth));
  }

  static int (*setupFor(Variant v))(shell::PlugObj&) {
    switch (v) {
      case Variant::TwoAxis:
        return setupTables<Variant::TwoAxis>;
      case Variant::Diagonal:
        return setupTables<Variant::Diagonal>;
      case Variant::Envelope:
      default:
        return setupTables<Variant::Envelope>;
    }
  }

 private:
  shell::PlugObj obj_{};
  bool ok_ = false;
};

}  // namespace sinewarp::testing
