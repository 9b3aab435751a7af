#include "effects/echoloop/echo.h"

#include <cmath>

#include "platform/angle.h"

namespace echoloop {
namespace {

inline constexpr float kPi = 3.14159265358979323846f;

// trunc(c x v), the product in single precision.
int32_t scaled(float constant, float value) { return static_cast<int32_t>(constant * value); }

// (v - 0.5) x 0.5 + 1: 0.75 .. 1.25.
float scaleOf(float v) { return (v - 0.5f) * 0.5f + 1.0f; }

int64_t fixed(float v) { return static_cast<int64_t>(65536.0f * v); }

}  // namespace

EchoSettings echoSettings(ParameterValues v, int32_t bytesPerPixel, int32_t orientation) {
  EchoSettings f{};
  f.blendWeight = scaled(256.0f, v[param::kBlend]);
  f.addMultiplier = scaled(2550.0f, v[param::kAddMul]);
  f.subMultiplier = scaled(2550.0f, v[param::kSubMul]);
  f.addWeight = (f.addMultiplier * f.blendWeight) >> 8;
  f.subWeight = (f.blendWeight * f.subMultiplier) >> 8;
  f.modeIndex = scaled(10.0f, v[param::kBlendMode]);
  f.alphaLevel = bytesPerPixel == 4 ? scaled(255.0f, v[param::kProcessAlpha]) : 0;
  f.wobbleSetting = scaled(20.0f, v[param::kWobble]);

  // With the origin at the bottom left the picture is upside down, so the
  // slider turns the other way.
  const float r = orientation == 2 ? 1.0f - v[param::kRotation] : v[param::kRotation];
  float a = (30.0f - 60.0f * r) * kPi / 180.0f;
  const float twoPi = 2.0f * kPi;
  f.angle = platform::wrapAngle(a, twoPi);
  return f;
}

int32_t nextWobble(int32_t& wobbleState, int32_t wobbleSetting) {
  if (wobbleState == 0) {
    wobbleState = wobbleSetting;
    return wobbleSetting;
  }
  wobbleState = 0;
  return 0;
}

EchoCase chooseCase(int32_t bytesPerPixel, int32_t modeIndex, int32_t alphaLevel) {
  if (bytesPerPixel == 3) return EchoCase{Rule::AddSub, false, false};
  const bool alpha = alphaLevel >= 1;
  if (modeIndex == 0) return EchoCase{Rule::Blend, alpha, alpha};
  if (modeIndex <= 5) return EchoCase{Rule::None, false, false};
  return EchoCase{Rule::AddSub, alpha, false};
}

EyePlacement eyePlacement(ParameterValues v, int eye, int32_t width, int32_t height, bool doubledCentreShift) {
  const bool first = eye == 1;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // k x W: (W + W) / 1920 where k is 2 / 1920, else 0.001 x W.
  const float kw = doubledCentreShift ? static_cast<float>(width + width) / 1920.0f : 0.001f * w;
  const float ctrX = v[first ? param::kCtrXLeftEye : param::kCtrXRightEye];
  EyePlacement p{};
  p.sx = scaleOf(v[first ? param::kEye1ScaleX : param::kEye2ScaleX]);
  p.sy = scaleOf(v[first ? param::kEye1ScaleY : param::kEye2ScaleY]);
  p.ox = w * 0.5f + 0.1f * (v[first ? param::kEye1OffsetX : param::kEye2OffsetX] - 0.5f) + kw * (ctrX - 0.5f);
  p.oy = h * 0.5f + 0.1f * (v[first ? param::kEye1OffsetY : param::kEye2OffsetY] - 0.5f);
  return p;
}

EchoSampling echoSampling(const EyePlacement& eye, int32_t width, int32_t height, float c, float s, int32_t wobble) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float shift = static_cast<float>(wobble);
  const float halfX = eye.sx * w / 2.0f, halfY = eye.sy * h / 2.0f;
  struct Corner {
    float x, y;
  };
  // A corner at (dx, dy) from the centre before the turn.
  const auto place = [&](float dx, float dy) {
    return Corner{eye.ox + c * dx + s * dy, eye.oy - s * dx + c * dy};
  };
  const Corner tl = place(shift - halfX, shift - halfY);
  const Corner tr = place(shift + halfX, shift - halfY);
  const Corner bl = place(shift - halfX, shift + halfY);
  EchoSampling e{};
  e.xPerColumn = static_cast<int64_t>(65536.0f * (tr.x - tl.x) / w);
  e.yPerColumn = static_cast<int64_t>(65536.0f * (tr.y - tl.y) / w);
  e.xPerRow = static_cast<int64_t>(65536.0f * (bl.x - tl.x) / h);
  e.yPerRow = static_cast<int64_t>(65536.0f * (bl.y - tl.y) / h);
  // Two frame widths and heights ahead, so that the positions of frames of
  // similar sides stay positive; the wrap takes them back into the frame.
  e.startX = fixed(2.0f * w + tl.x);
  e.startY = fixed(2.0f * h + tl.y);
  return e;
}

}  // namespace echoloop
