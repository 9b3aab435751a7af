#pragma once
// What a time-scratch frame takes from its parameters: the smoothed fields an
// instance carries from frame to frame, the integer controls of one frame,
// and the rules that turn a pixel's brightness L into the history slot and
// the column shift it is read from. All float arithmetic is single precision
// in the order written; every >> is an arithmetic shift of a signed 32-bit
// integer.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "effects/timescratch/variation.h"

namespace timescratch {

inline constexpr int32_t kHistorySlots = 64;

// Fields that follow their targets by field + ts x (target - field) once per frame.
struct Smoothed {
  float warpMiddle;  // the four window fields: Variation2 only
  float warpRange;
  float lumaMiddle;
  float lumaRange;
  float shiftEye1;
  float shiftEye2;
  float changeLow;
  float changeSpan;
};

// One frame's integer controls.
struct Controls {
  int32_t index;   // the slot this frame is written to
  int32_t amount;  // of the history update, 0 .. 255
  int32_t k;       // how far the slot moves with brightness, 0 .. 64
  int32_t base;    // index - a
  int32_t warpLow, warpHigh;  // Variation2: brightness window of the slot rule, both ends in
  int32_t lumaLow, lumaHigh;  // ... of the shift rule
  int32_t strength[2];        // shift strength of eye 1 and eye 2
  int32_t low, span;          // change bounds
};

constexpr int32_t truncated(float v) { return static_cast<int32_t>(v); }

// t mod 64, never negative: -1 is 63, 64 is 0.
constexpr int32_t wrapSlot(int32_t t) {
  const int32_t r = t % kHistorySlots;
  return r < 0 ? r + kHistorySlots : r;
}

// The change bounds from "Luma Min Change" and "Luma Max Change", whichever
// is larger: lower = trunc(min(256 u, 256 w)), upper = trunc(max(...)).
struct ChangeBounds {
  int32_t lower, upper;
};
constexpr ChangeBounds changeBounds(float minChange, float maxChange) {
  const float u = 256.0f * minChange, w = 256.0f * maxChange;
  return {truncated(std::min(u, w)), truncated(std::max(u, w))};
}

// The fields a new instance starts with, from the deliverable's defaults.
// The shift strengths start at trunc(20 (c - 0.5)), not at the frames'
// trunc(50 (c - 0.5)): -3 and 3 for the default centres 0.3 and 0.7.
template <class V>
Smoothed creationValues(std::span<const float, V::kCount> defaults) {
  Smoothed s{};
  if constexpr (V::kWindows) {
    s.warpMiddle = 255.0f * defaults[V::kWarpMiddle];
    s.warpRange = 255.0f * defaults[V::kWarpRange];
    s.lumaMiddle = 255.0f * defaults[V::kLumaMiddle];
    s.lumaRange = 255.0f * defaults[V::kLumaRange];
  }
  s.shiftEye1 = static_cast<float>(truncated(20.0f * (defaults[V::kCtrXLeftEye] - 0.5f)));
  s.shiftEye2 = static_cast<float>(truncated(20.0f * (defaults[V::kCtrXRightEye] - 0.5f)));
  const ChangeBounds bounds = changeBounds(defaults[V::kMinChange], defaults[V::kMaxChange]);
  s.changeLow = static_cast<float>(bounds.lower);
  s.changeSpan = static_cast<float>(bounds.upper - bounds.lower);
  return s;
}

// Moves the smoothed fields one frame toward the clamped parameters and
// answers the frame's controls; `index` is the slot of this frame.
template <class V>
Controls advanceControls(Smoothed& s, std::span<const float, V::kCount> v, int32_t index) {
  const float ts = v[V::kTimeSmooth];
  const auto smooth = [ts](float& field, float target) { field = field + ts * (target - field); };
  const ChangeBounds bounds = changeBounds(v[V::kMinChange], v[V::kMaxChange]);

  Controls c{};
  c.index = index;
  c.amount = truncated(255.0f * v[V::kBufferSmooth]);
  if constexpr (V::kWindows) {
    smooth(s.warpMiddle, 255.0f * v[V::kWarpMiddle]);
    smooth(s.warpRange, 255.0f * v[V::kWarpRange]);
    c.warpLow = truncated(s.warpMiddle - 0.5f * s.warpRange);
    c.warpHigh = truncated(s.warpMiddle + 0.5f * s.warpRange);
    smooth(s.lumaMiddle, 255.0f * v[V::kLumaMiddle]);
    smooth(s.lumaRange, 255.0f * v[V::kLumaRange]);
    c.lumaLow = truncated(s.lumaMiddle - 0.5f * s.lumaRange);
    c.lumaHigh = truncated(s.lumaMiddle + 0.5f * s.lumaRange);
  }
  // Not smoothed.
  const int32_t a = truncated(64.0f * v[V::kWarpMin]);
  const int32_t b = truncated(64.0f * v[V::kWarpMax]);
  c.k = truncated(static_cast<float>(std::abs(b - a)) * v[V::kLumaTimeWarp]);
  c.base = index - a;

  smooth(s.shiftEye1, static_cast<float>(truncated(50.0f * (v[V::kCtrXLeftEye] - 0.5f))));
  smooth(s.shiftEye2, static_cast<float>(truncated(50.0f * (v[V::kCtrXRightEye] - 0.5f))));
  c.strength[0] = truncated(s.shiftEye1);
  c.strength[1] = truncated(s.shiftEye2);
  smooth(s.changeLow, static_cast<float>(bounds.lower));
  smooth(s.changeSpan, static_cast<float>(bounds.upper - bounds.lower));
  c.low = truncated(s.changeLow);
  c.span = truncated(s.changeSpan);
  return c;
}

// The history slot a pixel of brightness L is read from.
template <class V>
constexpr int32_t slotOf(const Controls& c, int32_t L) {
  if (V::kWindows && (L < c.warpLow || L > c.warpHigh)) return c.index;
  return wrapSlot(((c.k * L) >> 8) + c.base);
}

// How many columns to the right a pixel of brightness L is read from, before
// the clamp into the row.
template <class V>
constexpr int32_t shiftOf(const Controls& c, int32_t strength, int32_t L) {
  if (V::kWindows && (L < c.lumaLow || L > c.lumaHigh)) return 0;
  return (((L * c.span) >> V::kInnerShift) * strength + c.low * strength) >> 8;
}

}  // namespace timescratch
