#include "effects/bubbles/bump_table.h"

#include <algorithm>
#include <mutex>

#include "platform/buffer.h"
#include "platform/parallel.h"

namespace bubbles {
namespace {

// Rows are dealt in interleaved strips: the rows nearest the centre hold the
// most of the dome, and contiguous blocks would leave them to one thread.
inline constexpr int64_t kStrips = 64;

}  // namespace

void buildBumpTable(BumpCell* quadrant, int32_t* reach, int32_t side, int32_t amplitude) {
  const int64_t n = quadrantSide(side);
  const int32_t radius = side / 2;
  const int64_t rim = int64_t{radius} * radius;
  // From the centre outwards up to the rim; what lies beyond it keeps the
  // zero of the fill.
  const auto fillRow = [&](int64_t a) {
    BumpCell* row = quadrant + a * n;
    int32_t farthest = -1;
    for (int64_t b = 0; b < n; ++b) {
      const int64_t d2 = a * a + b * b;
      if (d2 >= rim) break;
      row[b] = static_cast<BumpCell>(bumpCell(d2, radius, amplitude));
      if (row[b] != 0) farthest = static_cast<int32_t>(b);
    }
    reach[a] = farthest;
  };
  const int64_t strips = std::min(kStrips, n);
  platform::parallelFor(0, strips, n / strips * n * int64_t{sizeof(BumpCell)}, [&](int64_t strip) {
    for (int64_t a = strip; a < n; a += strips) fillRow(a);
  });
}

const BumpTable* bumpTable(int32_t side) {
  // Never released: instances on any thread may read them until the process
  // ends.
  static std::mutex building;
  static BumpTable tables[2] = {};
  const std::lock_guard<std::mutex> lock(building);
  BumpTable& table = tables[side == kLargeTableSide ? 1 : 0];
  if (table.quadrant == nullptr) {
    const int64_t n = quadrantSide(side);
    platform::Buffer<BumpCell> quadrant = platform::allocateZeroed<BumpCell>(platform::byteCount(n, n));
    platform::Buffer<int32_t> reach = platform::allocateZeroed<int32_t>(n);
    if (quadrant == nullptr || reach == nullptr) return nullptr;
    buildBumpTable(quadrant.get(), reach.get(), side, bumpAmplitude(side));
    table.side = side;
    table.centre = side / 2;
    table.reach = reach.release();
    table.quadrant = quadrant.release();
  }
  return &table;
}

}  // namespace bubbles
