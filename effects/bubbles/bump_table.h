#pragma once
// The lens profile every lens is read from: a raised-cosine dome in a square
// of side x side cells. Its content depends on nothing but its side, so a
// library builds each side once, on first need, and every instance reads the
// same one. A cell depends only on its squared distance from the centre
// (side / 2, side / 2), so the table keeps one quadrant, the cells at row
// and column offsets 0 .. side / 2 from the centre, and in 16 bits, since
// every cell lies in 0 .. 10240: 8 MiB for side 4096, 32 MiB for 8192 in
// place of 64 and 256. Lenses read the table more than anything else, and
// the fewer bytes they read the sooner they are done.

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

// The quadrant of a table of `side` cells: (side / 2 + 1) rows of as many.
constexpr int64_t quadrantSide(int32_t side) { return side / 2 + 1; }

// Fills a zeroed quadrant, cell (a, b) at a x quadrantSide + b holding the
// table's cell at offsets a and b from the centre, its rows over the
// threads, and reach[a] with the largest b of a non-zero cell of row a (-1
// when it has none). The amplitude is at most 16383, so that every cell
// fits.
void buildBumpTable(BumpCell* quadrant, int32_t* reach, int32_t side, int32_t amplitude);

struct BumpTable {
  int32_t side;
  int32_t centre;            // side / 2
  const BumpCell* quadrant;  // quadrantSide x quadrantSide
  const int32_t* reach;      // per quadrant row: every cell further out is 0

  // The cell at row and column 0 .. side - 1.
  int32_t cell(int64_t row, int64_t column) const {
    const int64_t a = row < centre ? centre - row : row - centre, b = column < centre ? centre - column : column - centre;
    return quadrant[a * (centre + 1) + b];
  }
};

// The library's table of side kSmallTableSide or kLargeTableSide, built on
// the first call; null when its memory cannot be had (a later call tries
// again). Safe from any thread.
const BumpTable* bumpTable(int32_t side);

}  // namespace bubbles
