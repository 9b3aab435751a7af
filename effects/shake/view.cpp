#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "effects/shake/shake.h"
#include "platform/angle.h"

namespace shake {
namespace {

struct Corner {
  float x;
  float y;
};

// A double truncated toward zero. Every value here is far inside the 64-bit
// range; a negative one goes through a signed integer, never straight to an
// unsigned one.
int64_t fixedPoint(double v) { return static_cast<int64_t>(v); }

}  // namespace

float fitCornerScale(float w, float h, float px, float py, float hx, float hy) {
  float f = 1.0f;
  if (px < 0.0f) f = std::min(f, hx / (hx - px));
  if (px > w) f = std::min(f, hx / (px - w + hx));
  if (py < 0.0f) f = std::min(f, hy / (hy - py));
  if (py > h) f = std::min(f, hy / (py - h + hy));
  return f;
}

ShakeMap shakeMap(const ShakeValues& shake, const MotionChannels& channels, Jitter jitter, int32_t width,
                  int32_t height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);

  // The angle alone is in double precision.
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double a = std::numbers::pi * static_cast<double>(shake.rotationAmplitude) *
             (static_cast<double>(channels.rotation.position) - 0.5);
  a = platform::wrapAngle(a, kTwoPi);
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));

  const float cx = (shake.zoom * shake.sidewaysAmplitude * (channels.sideways.position - 0.5f) + 0.5f) * w;
  const float cy = (shake.zoom * shake.upDownAmplitude * (channels.upDown.position - 0.5f) + 0.5f) * h;
  const float jx = static_cast<float>(jitter.x), jy = static_cast<float>(jitter.y);
  const float hx = w / 2.0f, hy = h / 2.0f;
  const float left = jx - shake.zoom * hx, right = jx + shake.zoom * hx;
  const float top = jy - shake.zoom * hy, bottom = jy + shake.zoom * hy;
  const auto place = [&](float X, float Y) { return Corner{cx + X * c + Y * s, cy - X * s + Y * c}; };
  std::array<Corner, 4> corner = {place(left, top), place(right, top), place(right, bottom), place(left, bottom)};

  const bool outside = std::any_of(corner.begin(), corner.end(), [&](const Corner& p) {
    return p.x < 0.0f || p.y < 0.0f || p.x > w || p.y > h;
  });
  if (outside) {
    float f = 1.0f;
    for (const Corner& p : corner) f = std::min(f, fitCornerScale(w, h, p.x, p.y, hx, hy));
    // The factor's rounding can leave a moved corner a hair outside, and a
    // start a hair below 0 would read its pixel from the opposite edge.
    for (int i : {0, 1, 3}) {
      corner[i] = {std::clamp(hx + (corner[i].x - hx) * f, 0.0f, w),
                   std::clamp(hy + (corner[i].y - hy) * f, 0.0f, h)};
    }
  }

  const double dw = width, dh = height;
  const auto x = [&](int i) { return static_cast<double>(corner[i].x); };
  const auto y = [&](int i) { return static_cast<double>(corner[i].y); };
  ShakeMap m{};
  m.dux = fixedPoint((x(1) - x(0)) / dw * 65536.0);
  m.dvx = fixedPoint((y(1) - y(0)) / dw * 65536.0);
  m.duy = fixedPoint((x(3) - x(0)) / dh * 65536.0);
  m.dvy = fixedPoint((y(3) - y(0)) / dh * 65536.0);
  m.startU = fixedPoint((12.0 * dw + x(0)) * 65536.0);
  m.startV = fixedPoint((12.0 * dh + y(0)) * 65536.0);
  return m;
}

}  // namespace shake
