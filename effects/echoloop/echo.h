#pragma once
// The echo loop's settings: what a frame takes from the parameters, the
// pass it runs, where each output pixel samples the eye's previous output,
// and the add/sub byte rule that mixes that sample with the input (the blend
// rule is platform::blend256).

#include <cstdint>
#include <span>

#include "platform/integer.h"

namespace echoloop {

namespace param {
inline constexpr uint32_t kBlend = 0;
inline constexpr uint32_t kEye1ScaleX = 1;
inline constexpr uint32_t kEye1ScaleY = 2;
inline constexpr uint32_t kEye2ScaleX = 3;
inline constexpr uint32_t kEye2ScaleY = 4;
inline constexpr uint32_t kRotation = 5;
inline constexpr uint32_t kEye1OffsetX = 6;
inline constexpr uint32_t kEye1OffsetY = 7;
inline constexpr uint32_t kEye2OffsetX = 8;
inline constexpr uint32_t kEye2OffsetY = 9;
inline constexpr uint32_t kWobble = 10;
inline constexpr uint32_t kAddMul = 11;
inline constexpr uint32_t kSubMul = 12;
inline constexpr uint32_t kBlendMode = 13;
inline constexpr uint32_t kProcessAlpha = 14;
inline constexpr uint32_t kCtrXLeftEye = 17;
inline constexpr uint32_t kCtrXRightEye = 18;
inline constexpr uint32_t kCount = 21;
}  // namespace param

using ParameterValues = std::span<const float, param::kCount>;

// d = I - S pulls S up at the add weight or down at the sub weight (0 ..
// 2550), the shift rounding toward minus infinity, clamped to 0 .. 255.
constexpr uint8_t addSubByte(int32_t source, int32_t input, int32_t add, int32_t sub) {
  const int32_t d = input - source;
  if (d > 0) {
    const int32_t v = source + ((d * add) >> 8);
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  }
  const int32_t v = source + ((d * sub) >> 8);
  return static_cast<uint8_t>(v < 0 ? 0 : v);
}

// Everything a frame takes from the clamped parameters, each integer a
// truncation of a single-precision product.
struct EchoSettings {
  int32_t blendWeight;    // 256 x "Blend", 0 .. 256
  int32_t addMultiplier;  // 2550 x "Add Mul"
  int32_t subMultiplier;  // 2550 x "Sub Mul"
  int32_t addWeight;      // (addMultiplier x blendWeight) >> 8
  int32_t subWeight;      // (blendWeight x subMultiplier) >> 8
  int32_t modeIndex;      // 10 x "Blend Mode", 0 .. 10
  int32_t alphaLevel;     // 255 x "Process Alpha" for 4-byte pixels, 0 for 3-byte
  int32_t wobbleSetting;  // 20 x "Wobble"
  float angle;            // the rotation, radians in [0, 2 pi]
};

EchoSettings echoSettings(ParameterValues v, int32_t bytesPerPixel, int32_t orientation);

// The wobble offset of this frame: the setting on every other frame from the
// first, 0 between; `wobbleState` holds the offset last used.
int32_t nextWobble(int32_t& wobbleState, int32_t wobbleSetting);

enum class Rule { None, Blend, AddSub };

struct EchoCase {
  Rule rule;
  bool alphaThroughRule;    // 4-byte pixels: the alpha byte goes through the rule, else it is the input's
  bool doubledCentreShift;  // the CtrX factor k is 2 / 1920 instead of 0.001
};

// The frame's pass by pixel size (3 or 4), mode index and alpha level. Mode
// indices 1 to 5 of 4-byte frames run no pass.
EchoCase chooseCase(int32_t bytesPerPixel, int32_t modeIndex, int32_t alphaLevel);

// Where output pixel (c, r) samples the eye's previous output, in 16.16:
// (startX + c xPerColumn + r xPerRow, startY + c yPerColumn + r yPerRow),
// the integer parts wrapped into the frame by a true remainder. Held in 64
// bits: frames wider or taller than 8192 pixels keep the same geometry
// (up to 8192 every value fits 32 bits, where they are the same numbers).
struct EchoSampling {
  int64_t startX;
  int64_t startY;
  int64_t xPerColumn;
  int64_t yPerColumn;
  int64_t xPerRow;
  int64_t yPerRow;
};

// One eye's scale (sx, sy) and centre (ox, oy) in pixels.
struct EyePlacement {
  float sx;
  float sy;
  float ox;
  float oy;
};

// Eye 1 or 2's placement from the parameters, for a frame of width x height.
EyePlacement eyePlacement(ParameterValues v, int eye, int32_t width, int32_t height, bool doubledCentreShift);

// The sampling of one eye: its rectangle of sx W by sy H about the centre,
// shifted by the wobble along both axes and turned by the angle (c, s its
// single-precision cosine and sine), stretched over the W x H output.
EchoSampling echoSampling(const EyePlacement& eye, int32_t width, int32_t height, float c, float s, int32_t wobble);

using platform::wrapInto;

}  // namespace echoloop
