#pragma once
// The lens profile every lens is read from: a raised-cosine dome in a square
// of side x side cells, row-major. Its content depends on nothing but its
// side, so a library builds each side once, on first need, and every
// instance reads the same one. Every cell lies in 0 .. 10240, so it is kept
// in 16 bits (32 MiB for side 4096, 128 MiB for 8192): lenses read the table
// faster than anything else, and half the bytes take half the time.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace bubbles {

inline constexpr int32_t kSmallTableSide = 4096;
inline constexpr int32_t kLargeTableSide = 8192;

// The larger table only for frames wider or taller than 4096 pixels.
constexpr int32_t tableSideFor(int32_t width, int32_t height) {
  return width > kSmallTableSide || height > kSmallTableSide ? kLargeTableSide : kSmallTableSide;
}

// The dome's height at its rim's middle: 2560 for side 4096, 5120 for 8192.
constexpr int32_t bumpAmplitude(int32_t side) { return side / 8 * 5; }

// The cell at squared distance d2 from the centre of a table of radius
// `radius`: trunc(A + A cos(sqrt(d2) pi / R)) in double inside the rim, 0
// on and beyond it.
inline int32_t bumpCell(int64_t d2, int32_t radius, int32_t amplitude) {
  if (d2 >= int64_t{radius} * radius) return 0;
  const double a = amplitude;
  return static_cast<int32_t>(a + a * std::cos(std::sqrt(static_cast<double>(d2)) * std::numbers::pi / radius));
}

using BumpCell = int16_t;

// Fills a zeroed table of side x side cells centred on (side / 2, side / 2),
// rows over the threads, and reach[row] with the largest |column - side / 2|
// of a non-zero cell of the row (-1 when it has none). The amplitude is at
// most 16383, so that every cell fits.
void buildBumpTable(BumpCell* cells, int32_t* reach, int32_t side, int32_t amplitude);

struct BumpTable {
  int32_t side;
  const BumpCell* cells;  // side x side, row-major
  const int32_t* reach;   // per row: every cell further from the centre column is 0
};

// The library's table of side kSmallTableSide or kLargeTableSide, built on
// the first call; null when its memory cannot be had (a later call tries
// again). Safe from any thread.
const BumpTable* bumpTable(int32_t side);

}  // namespace bubbles
