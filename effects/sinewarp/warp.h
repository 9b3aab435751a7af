#pragma once
// The sine-wave warp shared by Qov3DRipple1, Qov3DRipple2 and Qov3DRipple3:
// the fixed-point sine table, the per-frame settings taken from the
// parameters, and the formulas of a warp map point and of the remap that
// feeds the warped eye into the persistent feedback image.
//
// The three differ only in how a pixel's wave is found:
//   Diagonal (Ripple2): the phase runs along the row and down the rows; rows move.
//   Envelope (Ripple3): every row starts at the same phase; a second sine over
//                       the rows sets each row's amplitude, which may be negative.
//   TwoAxis  (Ripple1): one phase moves both the column and the row.

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

#include "platform/integer.h"
#include "platform/sine_table.h"

namespace sinewarp {

enum class Variant { TwoAxis, Diagonal, Envelope };

// Calls fn(VariantTag<V>{}) with the variant as a type, so that its formulas
// are chosen once per frame and not per pixel.
template <Variant V>
using VariantTag = std::integral_constant<Variant, V>;

template <class Fn>
void withVariant(Variant v, Fn&& fn) {
  switch (v) {
    case Variant::TwoAxis:
      return fn(VariantTag<Variant::TwoAxis>{});
    case Variant::Diagonal:
      return fn(VariantTag<Variant::Diagonal>{});
    case Variant::Envelope:
      return fn(VariantTag<Variant::Envelope>{});
  }
}

using platform::SinCosEntry;
using platform::kSinCosEntries;
inline constexpr uint32_t kPhaseMask = 0xFFFF;

struct Feeds {
  int32_t blue;
  int32_t green;
  int32_t red;
  int32_t alpha;  // only where alpha is fed
};

// Positions of the effect rows; the same in all three tables from 5 on.
namespace param {
inline constexpr uint32_t kSineStart = 0;
// Diagonal and Envelope:
inline constexpr uint32_t kVertStepY = 1;
inline constexpr uint32_t kHorizStepY = 2;
inline constexpr uint32_t kStepYAuto = 3;
inline constexpr uint32_t kSineStrengthY = 4;
// TwoAxis:
inline constexpr uint32_t kSineStep = 1;
inline constexpr uint32_t kSineStrengthX = 2;
inline constexpr uint32_t kTwoAxisStrengthY = 3;
inline constexpr uint32_t kStepAuto = 4;
// All three:
inline constexpr uint32_t kSourceZMod = 5;
inline constexpr uint32_t kDestZMod = 6;
inline constexpr uint32_t kDiffZMod = 7;
inline constexpr uint32_t kXtraZMod = 8;
inline constexpr uint32_t kFeedRed = 9;
inline constexpr uint32_t kFeedGreen = 10;
inline constexpr uint32_t kFeedBlue = 11;
inline constexpr uint32_t kFeedAlpha = 12;
inline constexpr uint32_t kAlphaMode = 13;
inline constexpr uint32_t kFxAmount = 14;
inline constexpr uint32_t kCtrXLeftEye = 17;
inline constexpr uint32_t kCtrXRightEye = 18;
inline constexpr uint32_t kCount = 21;
}  // namespace param

// Everything a frame takes from the parameters, computed once per frame.
struct WaveSettings {
  Variant variant;
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  int32_t startPhase;   // phase of pixel (0, 0), wave phase included
  int32_t rowStep;      // Diagonal, TwoAxis: phase step per row; Envelope: envelope step per row
  int32_t columnStep;   // phase step per column
  int32_t amplitudeX;   // TwoAxis; 0 for the others, whose columns do not move
  int32_t amplitudeY;   // Envelope: the envelope's peak
  float centre1;        // absolute centre column of eye 1 ("CtrX Left Eye")
  float centre2;        // ... of eye 2 ("CtrX Right Eye")
  float zs;
  float zd;
  float zf;
  Feeds feeds;
  int32_t alphaMode;
  int32_t feedbackAmount;  // mean of the four feeds
  int32_t mixAmount;       // "FX Amount"
};

using ParameterValues = std::span<const float, param::kCount>;

// Reads the clamped parameters and advances `wavePhase` (0..65535) by one frame.
WaveSettings frameSettings(Variant variant, ParameterValues v, int32_t width, int32_t height,
                           int32_t bytesPerPixel, int32_t& wavePhase);

// The scale that ties the depth factors to the frame size, (W + H) / 4050.
float depthScale(int32_t width, int32_t height);


// A true remainder in 0 .. n - 1 for either sign of v.
constexpr int32_t wrapInto(int64_t v, int32_t n) { return static_cast<int32_t>(platform::wrapInto(v, n)); }

// A wave of amplitude a at table value s: a + ((s x a) >> 16), 0 .. 2a (2a .. 0 for a < 0).
constexpr int32_t waveOffset(int32_t sinValue, int32_t amplitude) {
  return amplitude + ((sinValue * amplitude) >> 16);
}

// Phase of column 0 of row y (Diagonal, TwoAxis; Envelope starts every row at startPhase).
constexpr uint32_t rowStartPhase(const WaveSettings& s, int32_t y) {
  if (s.variant == Variant::Envelope) return static_cast<uint32_t>(s.startPhase);
  return static_cast<uint32_t>((int64_t{s.rowStep} * y + s.startPhase) & kPhaseMask);
}

// Ripple3's row amplitude: (sin((vstep x y) mod 65536) x amp) >> 16, -amp .. amp.
inline int32_t envelopeAmplitude(const SinCosEntry* table, int32_t envelopeStep, int32_t amplitude, int32_t y) {
  return (table[(int64_t{envelopeStep} * y) & kPhaseMask].sinValue * amplitude) >> 16;
}

// The wave amplitude of row y in rows.
inline int32_t rowAmplitude(const WaveSettings& s, const SinCosEntry* table, int32_t y) {
  if (s.variant == Variant::Envelope) return envelopeAmplitude(table, s.rowStep, s.amplitudeY, y);
  return s.amplitudeY;
}

// The depth terms of one map point. Sums of squares in single precision, in
// the order written; the root is taken in double of that float sum, added to
// the whole column or row in double and rounded to single precision.
inline float rootAdded(int32_t whole, float sumOfSquares) {
  return static_cast<float>(static_cast<double>(whole) + std::sqrt(static_cast<double>(sumOfSquares)));
}

// A map point's x from the output column x, X = (sx - W2) zs at the waved
// column sx (x itself for the members whose columns do not move) and the
// eye's centre c.
//   Diagonal, Envelope: A = c + X; D = (X - A) zf; x + sqrt((A A + X X) + D D).
//   TwoAxis:            x + sqrt(((c zf)^2 + (c + X)^2) + X^2), with the unwaved x.
template <Variant V>
inline float mapX(int32_t x, float X, float centre, float zf) {
  const float a = centre + X;
  if constexpr (V == Variant::TwoAxis) {
    const float cz = centre * zf;
    return rootAdded(x, (cz * cz + a * a) + X * X);
  } else {
    const float d = (X - a) * zf;
    return rootAdded(x, (a * a + X * X) + d * d);
  }
}

// A map point's y from the waved row sy, Ys = (sy - H2) zs, Yr = (y - H2) zd
// and Yr2 = Yr Yr; with E = (Ys - Yr) zf:
//   Diagonal, Envelope: sy + sqrt((Ys Ys + Yr2) + E E).
//   TwoAxis:            sy + sqrt((E E + Ys Ys) + Yr2).
template <Variant V>
inline float mapY(int32_t sy, float Ys, float Yr, float Yr2, float zf) {
  const float e = (Ys - Yr) * zf;
  if constexpr (V == Variant::TwoAxis) {
    return rootAdded(sy, (e * e + Ys * Ys) + Yr2);
  } else {
    return rootAdded(sy, (Ys * Ys + Yr2) + e * e);
  }
}

// trunc toward zero; values past the int range saturate (only the later clamp
// into the frame reads them).
inline int64_t truncSaturated(float v) {
  if (!(v > -9.2e18f)) return std::numeric_limits<int64_t>::min() / 2;  // NaN too
  if (v > 9.2e18f) return std::numeric_limits<int64_t>::max() / 2;
  return static_cast<int64_t>(v);
}

// Where the remap reads: the row is used as it is, the column is re-centred by W >> 1.
inline int32_t sourceRow(float pointY, int32_t height) {
  int64_t r = truncSaturated(pointY);
  r = r < 0 ? 0 : r;
  return static_cast<int32_t>(r > height - 1 ? height - 1 : r);
}
inline int32_t sourceColumn(float pointX, int32_t width) {
  int64_t c = truncSaturated(pointX) - (width >> 1);
  c = c < 0 ? 0 : c;
  return static_cast<int32_t>(c > width - 1 ? width - 1 : c);
}

}  // namespace sinewarp
