#pragma once
// The sine-wave warp shared by Qov3DRipple1, Qov3DRipple2 and Qov3DRipple3:
// the fixed-point sine table, the per-frame settings taken from the
// parameters, the warp maps and the remap that feeds the warped eye into the
// persistent feedback image.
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

namespace sinewarp {

enum class Variant { TwoAxis, Diagonal, Envelope };

// 16.16 fixed-point sine and cosine of 2 pi i / 65536, truncated.
struct SinCosEntry {
  int32_t sinValue;
  int32_t cosValue;
};
inline constexpr int32_t kSinCosEntries = 65536;
inline constexpr uint32_t kPhaseMask = 0xFFFF;

// Source position of one output pixel, in eye-image pixels.
struct WarpPoint {
  float x;
  float y;
};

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
  int32_t amplitudeX;   // TwoAxis only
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

void buildSinCosTable(SinCosEntry* table);

// A true remainder in 0 .. n - 1 for either sign of v.
constexpr int32_t wrapInto(int64_t v, int32_t n) {
  int64_t r = v % n;
  if (r < 0) r += n;
  return static_cast<int32_t>(r);
}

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

// Diagonal and Envelope: A = c + X; D = (X - A) x zf; x + sqrt((A A + X X) + D D).
inline float diagonalMapX(int32_t x, float X, float centre, float zf) {
  const float a = centre + X;
  const float d = (X - a) * zf;
  return rootAdded(x, (a * a + X * X) + d * d);
}
// E = (Ys - Yr) x zf; sy + sqrt((Ys Ys + Yr2) + E E).
inline float diagonalMapY(int32_t sy, float Ys, float Yr, float Yr2, float zf) {
  const float e = (Ys - Yr) * zf;
  return rootAdded(sy, (Ys * Ys + Yr2) + e * e);
}
// TwoAxis: x + sqrt(((c zf)^2 + (c + X)^2) + X^2). Note the column is x, not the waved one.
inline float twoAxisMapX(int32_t x, float X, float centre, float zf) {
  const float cz = centre * zf;
  const float a = centre + X;
  return rootAdded(x, (cz * cz + a * a) + X * X);
}
// sy + sqrt((((Ys - Yr) zf)^2 + Ys^2) + Yr^2).
inline float twoAxisMapY(int32_t sy, float Ys, float Yr, float Yr2, float zf) {
  const float e = (Ys - Yr) * zf;
  return rootAdded(sy, (e * e + Ys * Ys) + Yr2);
}

// trunc toward zero; values past the int range saturate (only the later clamp
// into the frame reads them).
inline int64_t truncSaturated(float v) {
  if (!(v > -9.2e18f)) return std::numeric_limits<int64_t>::min() / 2;  // NaN too
  if (v > 9.2e18f) return std::numeric_limits<int64_t>::max() / 2;
  return static_cast<int64_t>(v);
}

// Where the remap reads: the row is used as it is, the column is re-centred by W >> 1.
inline int32_t sourceRow(float mapY, int32_t height) {
  int64_t r = truncSaturated(mapY);
  r = r < 0 ? 0 : r;
  return static_cast<int32_t>(r > height - 1 ? height - 1 : r);
}
inline int32_t sourceColumn(float mapX, int32_t width) {
  int64_t c = truncSaturated(mapX) - (width >> 1);
  c = c < 0 ? 0 : c;
  return static_cast<int32_t>(c > width - 1 ? width - 1 : c);
}

// One fed byte: q + (((s - q) x f) >> 8), rounded toward minus infinity, so it
// stays between q and s.
constexpr uint8_t feedByte(int32_t previous, int32_t source, int32_t feed) {
  return static_cast<uint8_t>(previous + (((source - previous) * feed) >> 8));
}

// Both eyes' warp maps for this frame, rows in parallel.
void buildWarpMaps(const WaveSettings& s, const SinCosEntry* table, WarpPoint* mapEye1, WarpPoint* mapEye2);

struct RemapEye {
  const uint8_t* source;    // this frame's input eye, read at the warped position
  const uint8_t* previous;  // the feedback image, read at the output position
  uint8_t* destination;     // the work image
  const WarpPoint* map;
};

// Resamples each eye through its map and feeds it into its previous image,
// channel by channel. Byte 3 of 4-byte pixels: copied from the source
// (alphaMode 0), fed (1) or 255 (anything else). Pixel sizes other than 3 or
// 4 write nothing.
void remapWithFeed(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t alphaMode, Feeds feeds,
                   const RemapEye& eye1, const RemapEye& eye2);

}  // namespace sinewarp
