#pragma once
// The displacement maps shared by the morph and wormhole plug-ins: the entry
// record, what an entry depends on, and the grid a map is laid out on.

#include <cmath>
#include <cstdint>

namespace morph {

// Positions are pixels x 1020, truncated; `>> 8` of a position is a lookup
// cell, close to four per map pixel. Shades are 255 x a sine, at most 255.
struct MapEntry {
  int32_t x1;  // eye 1's source column
  int32_t x2;  // eye 2's source column
  int32_t y;   // the source row of both eyes
  int16_t shade1;
  int16_t shade2;

  friend bool operator==(const MapEntry&, const MapEntry&) = default;
};
static_assert(sizeof(MapEntry) == 16);

// Map 0 is the current map, 1 to 4 the targets.
inline constexpr int kCurrentMap = 0;
inline constexpr int kTargetCount = 4;

// Everything an entry depends on. "CtrX Right Eye" places eye 1's fields and
// "CtrX Left Eye" eye 2's; the row depends on neither.
struct MapInputs {
  int32_t width;
  int32_t height;
  float ctrXLeftEye;
  float ctrXRightEye;
};

// What a build writes. The row depends on neither centre, so it is only
// ever built together with both eyes.
enum MapFields : unsigned {
  kEye1Fields = 1u,  // x1, shade1
  kEye2Fields = 2u,  // x2, shade2
  kAllFields = 7u,   // both eyes and y
};

// Frames larger than 4096 on either side get maps on a quarter grid.
inline constexpr int32_t kFullResolutionLimit = 4096;

constexpr bool quarterMode(int32_t width, int32_t height) {
  return width > kFullResolutionLimit || height > kFullResolutionLimit;
}

struct MapGrid {
  int32_t columns;  // W'
  int32_t rows;     // H'
  double width;     // Wd: W, or W x 0.25 on the quarter grid (not truncated)
  double height;    // Hd
  bool quarter;
};

constexpr MapGrid mapGrid(int32_t width, int32_t height) {
  if (quarterMode(width, height)) return {width / 4, height / 4, width * 0.25, height * 0.25, true};
  return {width, height, static_cast<double>(width), static_cast<double>(height), false};
}

constexpr int64_t entryCount(const MapGrid& grid) { return int64_t{grid.columns} * grid.rows; }

// Positions stay below 1020 x Wd (Hd), which must fit the 32-bit fields.
constexpr bool positionsFit(const MapGrid& grid) {
  constexpr double kLimit = 2147483647.0;
  return 1020.0 * grid.width <= kLimit && 1020.0 * grid.height <= kLimit;
}

inline constexpr double kPi = 3.141592653589793;

// While v < 0 add L, then while v >= L subtract L. fmod first gives the same
// value (every subtraction of a multiple of 0.25 is exact below 2^51) without
// running one iteration per period.
inline double wrapInto(double v, double period) {
  if (v < 0.0 || v >= period) v = std::fmod(v, period);
  while (v < 0.0) v += period;
  while (v >= period) v -= period;
  return v;
}

inline int32_t fixedPosition(double position) { return static_cast<int32_t>(1020.0 * position); }
inline int16_t fixedShade(double sine) { return static_cast<int16_t>(static_cast<int32_t>(255.0 * sine)); }

}  // namespace morph
