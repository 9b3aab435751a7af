#include "effects/bubbles/bump_table.h"

#include <algorithm>
#include <atomic>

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
  // ends. No lock is held while a table is built: threads that find none
  // each build one and the first to finish publishes it, so that a child of
  // fork never waits for a build of a thread it does not have.
  static constinit std::atomic<const BumpTable*> tables[2]{};
  std::atomic<const BumpTable*>& published = tables[side == kLargeTableSide ? 1 : 0];
  if (const BumpTable* table = published.load(std::memory_order_acquire)) return table;
  const int64_t n = quadrantSide(side);
  platform::Buffer<BumpCell> quadrant = platform::allocateZeroed<BumpCell>(platform::byteCount(n, n));
  platform::Buffer<int32_t> reach = platform::allocateZeroed<int32_t>(n);
  BumpTable* table = platform::create<BumpTable>(side, side / 2, quadrant.get(), reach.get());
  if (quadrant == nullptr || reach == nullptr || table == nullptr) {
    platform::destroy(table);
    return nullptr;
  }
  buildBumpTable(quadrant.get(), reach.get(), side, bumpAmplitude(side));
  const BumpTable* first = nullptr;
  if (!published.compare_exchange_strong(first, table, std::memory_order_acq_rel, std::memory_order_acquire)) {
    platform::destroy(table);
    return first;
  }
  quadrant.release();
  reach.release();
  return table;
}

}  // namespace bubbles
