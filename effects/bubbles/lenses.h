#pragma once
// The bubbles as lenses: each bubble in use is rotated, projected into both
// eyes and sized by its depth once per frame, into a list; the lenses are
// then stamped into a band of one eye's warp map at a time, in list order,
// each pulling the sources of the pixels it covers toward its centre by the
// profile read from the bump table.

#include <cstdint>
#include <numbers>

#include "effects/bubbles/bump_table.h"
#include "effects/bubbles/motion.h"
#include "effects/bubbles/params.h"
#include "platform/integer.h"

namespace bubbles {

// The source position of one output pixel: column x, row y, in pixels.
struct WarpPoint {
  float x;
  float y;
};

// What the projection and the stamping read of one frame (single precision).
struct LensSettings {
  int32_t width;
  int32_t height;
  float scale;
  float half;
  float translate[3];  // ("Translate" - 0.5) x 0.02 x scale
  float sinX, cosX, sinY, cosY, sinZ, cosZ;
  float eyeCentre[2];  // half the width, the eye's shift and "Origin X"
  float rowOffset;     // "Origin Y"
  float halfDot;       // h, half the dot size
  float gain;          // g = 4 x "Lens Strength"
  int32_t tableSide;
  int32_t shift;       // table cells per pixel step in 1 / 2^shift
  int64_t numerator;   // tableSide << shift
};

// ("Angle" - 0.5) x 2 pi radians.
constexpr float rotationAngle(float value) { return (value - 0.5f) * (2.0f * std::numbers::pi_v<float>); }

LensSettings lensSettings(int32_t width, int32_t height, const FrameQuantities& q, ParameterValues values);

// Projected positions and sizes are not bounded.
using platform::truncateSaturated;

// One bubble as both eyes see it. It covers columns column - half ..
// column + half - 1 of its eye and rows row - half .. row + half - 1; the
// pixel at offset (dx, dy) reads the table cell at row ((dy + half) x step)
// >> shift and column ((dx + half) x step) >> shift.
struct Lens {
  int64_t column[2];
  int64_t row;
  int64_t half;  // r = size >> 1
  int64_t step;  // numerator / size
};

Lens projectBubble(const LensSettings& s, const Bubble& b);

// Bubbles 0 .. count - 1 into `lenses`, in order; answers count.
int32_t projectLenses(const LensSettings& s, const Bubble* bubbles, int32_t count, Lens* lenses);

// The columns left .. right - 1 of a map row hold every entry of the row
// that may differ from the identity (none when left >= right).
struct RowSpan {
  int32_t left;
  int32_t right;
};

// Rows y0 .. y1 - 1 of both eyes' maps (whole maps, `width` entries a row):
// every lens in list order, clipped to those rows and to the frame. Each
// covered entry takes x - (dx g) f and y - (dy g) f with f = T / 4096; an
// entry whose cell is 0 keeps its value, so those are skipped. spans[e][y -
// y0] is widened to hold the entries of row y of eye e that were written.
// A lens reads the same cells for both eyes, once.
void stampLensRows(const Lens* lenses, int32_t count, const LensSettings& s, const BumpTable& table,
                   WarpPoint* const maps[2], int64_t y0, int64_t y1, RowSpan* const spans[2]);

}  // namespace bubbles
