#include "effects/bubbles/bump_table.h"

#include <algorithm>
#include <mutex>

#include "platform/buffer.h"
#include "platform/parallel.h"

namespace bubbles {
namespace {

// Rows are dealt in interleaved strips: rows near the centre hold most of
// the dome, and contiguous blocks would leave them all to one thread.
inline constexpr int64_t kStrips = 64;

}  // namespace

void buildBumpTable(BumpCell* cells, int32_t* reach, int32_t side, int32_t amplitude) {
  const int64_t n = side, c = side / 2;
  const int32_t radius = side / 2;
  const int64_t rim = int64_t{radius} * radius;
  // Equal d2 gives equal cells: row c + k is row c - k, and within a row
  // column c + k is column c - k. Rows 0 .. c are worked out from the centre
  // column outwards up to the rim and written into both halves of both rows;
  // what lies beyond the rim keeps the zero of the fill.
  const auto fillRow = [&](int64_t row) {
    BumpCell* upper = cells + row * n;
    const int64_t mirrored = 2 * c - row;
    BumpCell* lower = mirrored != row && mirrored < n ? cells + mirrored * n : nullptr;
    const int64_t dy2 = (row - c) * (row - c);
    int32_t farthest = -1;
    for (int64_t dx = 0; c + dx < n; ++dx) {
      const int64_t d2 = dx * dx + dy2;
      if (d2 >= rim) break;
      const auto value = static_cast<BumpCell>(bumpCell(d2, radius, amplitude));
      upper[c + dx] = upper[c - dx] = value;
      if (lower != nullptr) lower[c + dx] = lower[c - dx] = value;
      if (value != 0) farthest = static_cast<int32_t>(dx);
    }
    reach[row] = farthest;
    if (lower != nullptr) reach[mirrored] = farthest;
  };
  const int64_t strips = std::min(kStrips, c + 1);
  platform::parallelFor(0, strips, (c + 1) / strips * n * 2 * int64_t{sizeof(BumpCell)}, [&](int64_t strip) {
    for (int64_t row = strip; row <= c; row += strips) fillRow(row);
  });
}

const BumpTable* bumpTable(int32_t side) {
  // Never released: instances on any thread may read them until the process
  // ends.
  static std::mutex building;
  static BumpTable tables[2] = {};
  const std::lock_guard<std::mutex> lock(building);
  BumpTable& table = tables[side == kLargeTableSide ? 1 : 0];
  if (table.cells == nullptr) {
    platform::Buffer<BumpCell> cells = platform::allocateZeroed<BumpCell>(platform::byteCount(side, side));
    platform::Buffer<int32_t> reach = platform::allocateZeroed<int32_t>(side);
    if (cells == nullptr || reach == nullptr) return nullptr;
    buildBumpTable(cells.get(), reach.get(), side, bumpAmplitude(side));
    table.reach = reach.release();
    table.cells = cells.release();
    table.side = side;
  }
  return &table;
}

}  // namespace bubbles
