// The lenses: the frame's lens settings, bubbles projected into both eyes
// with their sizes and table steps, and one lens stamped into the maps read
// from the table cells the fixed-point walk names, whole and cut by every
// edge and band.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/bubbles/lenses.h"
#include "tests/bubbles/support.h"

namespace bubbles {
namespace {

using testing::Changes;

LensSettings settingsFor(int32_t w, int32_t h, const Changes& changes = {}) {
  return lensSettings(w, h, frameQuantities(w, h), testing::with(changes));
}

TEST(LensSettings, FromTheFrameAndTheDefaults) {
  const LensSettings s = settingsFor(1920, 1080);
  EXPECT_NEAR(s.halfDot, 845.714, 1e-3);  // unit 4.4643 x 1024 x 0.37 / 2
  EXPECT_EQ(s.gain, 4.0f * 0.68f);
  EXPECT_NEAR(s.eyeCentre[0], 946.7, 1e-3);  // 960 - 0.35 x 38
  EXPECT_NEAR(s.eyeCentre[1], 973.3, 1e-3);
  EXPECT_EQ(s.rowOffset, 0.0f);
  EXPECT_EQ(s.sinX, 0.0f);
  EXPECT_EQ(s.cosZ, 1.0f);
  EXPECT_EQ(s.shift, 11);
  EXPECT_EQ(s.numerator, 8388608);
  EXPECT_EQ(s.tableSide, 4096);

  const LensSettings large = settingsFor(4097, 1, {{"Dot Scale", 0.5f}});
  EXPECT_EQ(large.shift, 12);
  EXPECT_EQ(large.numerator, 33554432);
  EXPECT_EQ(large.tableSide, 8192);
  EXPECT_EQ(large.halfDot, 0.5f * (4098.0f / 672.0f * 2048.0f * 0.5f));

  // "Origin X" 0.5 - W / (4 scale) takes the doubled half width back out.
  const LensSettings centred = settingsFor(1920, 1080, {{"Origin X", 0.5f - 1920.0f / (4.0f * 2304.0f)}});
  EXPECT_NEAR(centred.eyeCentre[0], -13.3, 1e-2);
  EXPECT_NEAR(settingsFor(1920, 1080, {{"Origin Y", 0.6f}}).rowOffset, 460.8, 1e-3);
}

TEST(Projection, BubblesIntoBothEyes) {
  struct Case {
    const char* name;
    Changes changes;
    Bubble bubble;
    int64_t column1, column2, row, size;
  };
  const Case cases[] = {
      {"at the centre, near: the smallest size, cloud at the right edge", {}, {0, 0, -2000, 1}, 1906, 1933, 540, 854},
      {"far: the largest size", {}, {0, 0, 2000, 1}, 1906, 1933, 540, 1691},
      {"depth 0.5, columns and rows truncated", {}, {100.7f, -50.2f, 0, 1}, 2006, 2033, 490, 1268},
      {"a quarter turn about z takes x to y", {{"Angle Z", 0.75f}}, {100, 0, 0, 1}, 1906, 1933, 640, 1268},
      {"a quarter turn about x takes y to depth", {{"Angle X", 0.75f}}, {0, 300, 0, 1}, 1906, 1933, 540,
       int64_t(845.714f * (1452.0f / 2304.0f) + 845.714f)},
      {"a quarter turn about y takes depth to x", {{"Angle Y", 0.75f}}, {0, 0, 200, 1}, 2106, 2133, 540, 1268},
      {"translated", {{"Translate X", 1.0f}, {"Translate Y", 0.0f}}, {0, 0, 0, 1}, 1929, 1956, 517, 1268},
      {"moved by Origin X and Y", {{"Origin X", 0.5f - 1920.0f / (4.0f * 2304.0f)}, {"Origin Y", 0.6f}},
       {0, 0, 0, 1}, 946, 973, 1000, 1268},
      {"Origin Z changes nothing", {{"Origin Z", 0.9f}}, {0, 0, 2000, 1}, 1906, 1933, 540, 1691},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lens lens = projectBubble(settingsFor(1920, 1080, c.changes), c.bubble);
    EXPECT_EQ(lens.column[0], c.column1);
    EXPECT_EQ(lens.column[1], c.column2);
    EXPECT_EQ(lens.row, c.row);
    EXPECT_EQ(lens.half, c.size >> 1);
    EXPECT_EQ(lens.step, 8388608 / c.size);
  }
  // The smallest lens, 10 pixels, on both tables.
  const Lens small = projectBubble(settingsFor(16, 12), {0, 0, -100, 1});
  EXPECT_EQ(small.half, 5);
  EXPECT_EQ(small.step, 838860);
  const Lens large = projectBubble(settingsFor(4097, 1, {{"Dot Scale", 0.0f}}), {0, 0, 0, 1});
  EXPECT_EQ(large.half, 5);
  EXPECT_EQ(large.step, 3355443);
}

// The cells the smallest lens reads, for offsets -5 .. 4 from its centre.
constexpr int64_t kSmallLensCells[10] = {0, 409, 819, 1228, 1638, 2047, 2457, 2867, 3276, 3686};
constexpr int64_t kSmallLensCellsLarge[10] = {0, 819, 1638, 2457, 3276, 4095, 4915, 5734, 6553, 7372};

// A map of width x height with guard entries on both sides.
struct GuardedMap {
  static constexpr std::size_t kGuard = 8;
  int32_t w, h;
  std::vector<WarpPoint> entries;
  GuardedMap(int32_t width, int32_t height)
      : w(width), h(height), entries(std::size_t(width) * height + 2 * kGuard, WarpPoint{-99.0f, -99.0f}) {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) at(x, y) = {float(x), float(y)};
    }
  }
  WarpPoint* data() { return entries.data() + kGuard; }
  WarpPoint& at(int64_t x, int64_t y) { return entries[kGuard + std::size_t(y * w + x)]; }
  bool guardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (entries[i].x != -99.0f || entries[entries.size() - 1 - i].x != -99.0f) return false;
    }
    return true;
  }
};

// One lens stamped with gain 2 into maps of width x height, in bands of
// every height given: every entry it covers in the frame is moved by
// (dx g) T / 4096 and (dy g) T / 4096 with T the cell at row cellOf(dy + r)
// and column cellOf(dx + r), every other entry keeps the identity, the
// spans hold every moved entry, and nothing outside the maps is written.
template <class CellOf>
void expectStamped(const Lens& lens, const LensSettings& s, const BumpTable& table, std::vector<int64_t> bands,
                   const CellOf& cellOf) {
  const int32_t W = s.width, H = s.height;
  const int64_t r = lens.half;
  for (const int64_t band : bands) {
    SCOPED_TRACE(::testing::Message() << "bands of " << band);
    GuardedMap map1(W, H), map2(W, H);
    std::vector<RowSpan> spans1(std::size_t(H), RowSpan{0, 0}), spans2(std::size_t(H), RowSpan{0, 0});
    WarpPoint* const maps[2] = {map1.data(), map2.data()};
    for (int64_t y0 = 0; y0 < H; y0 += band) {
      RowSpan* const spans[2] = {spans1.data() + y0, spans2.data() + y0};
      stampLensRows(&lens, 1, s, table, maps, y0, std::min<int64_t>(H, y0 + band), spans);
    }
    EXPECT_TRUE(map1.guardsIntact() && map2.guardsIntact());
    for (int e = 0; e < 2; ++e) {
      GuardedMap& map = e == 0 ? map1 : map2;
      const std::vector<RowSpan>& spans = e == 0 ? spans1 : spans2;
      const int64_t cx = lens.column[e];
      int moved = 0;
      for (int64_t y = 0; y < H; ++y) {
        for (int64_t x = 0; x < W; ++x) {
          const int64_t dx = x - cx, dy = y - lens.row;
          WarpPoint expected{float(x), float(y)};
          if (dx >= -r && dx < r && dy >= -r && dy < r) {
            const int32_t t = table.cell(cellOf(dy + r), cellOf(dx + r));
            const float f = float(t) * (1.0f / 4096.0f);
            expected = {float(x) - (float(dx) * 2.0f) * f, float(y) - (float(dy) * 2.0f) * f};
          }
          const WarpPoint got = map.at(x, y);
          ASSERT_TRUE(got.x == expected.x && got.y == expected.y)
              << "eye " << e + 1 << " (" << x << ", " << y << "): " << got.x << ", " << got.y << " instead of "
              << expected.x << ", " << expected.y;
          if (got.x != float(x) || got.y != float(y)) {
            ++moved;
            ASSERT_TRUE(x >= spans[std::size_t(y)].left && x < spans[std::size_t(y)].right)
                << "eye " << e + 1 << " (" << x << ", " << y << ") outside its row's span";
          }
        }
      }
      if (cx + r > 0 && cx - r < W) {
        EXPECT_GT(moved, 0) << "eye " << e + 1;
      }
    }
  }
}

// The smallest lens, 10 pixels across, put anywhere: it reads the cells the
// fixed-point walk names for offsets -5 .. 4.
TEST(Stamping, SmallestLensWholeAndCutByEveryEdge) {
  struct Case {
    const char* name;
    int64_t column1, column2, row;
    int32_t tableSide;
  };
  const Case cases[] = {
      {"inside", 12, 11, 9, 4096},
      {"eye 2 half off the left edge", 12, 2, 9, 4096},
      {"half off the right edge and the top", 20, 23, 1, 4096},
      {"half off the bottom", 8, 8, 18, 4096},
      {"wholly outside one eye", -5, 6, 10, 4096},
      {"inside, table of side 8192", 12, 11, 9, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool large = c.tableSide == 8192;
    // Frames above 4096 pixels take the larger table: the lens settings of
    // one that size, with this frame's width and height.
    LensSettings s = settingsFor(large ? 4097 : 24, large ? 1 : 20, {{"Lens Strength", 0.5f}});
    s.width = 24;
    s.height = 20;
    const BumpTable* table = bumpTable(c.tableSide);
    ASSERT_NE(table, nullptr);
    const int64_t* cells = large ? kSmallLensCellsLarge : kSmallLensCells;
    const Lens lens{{c.column1, c.column2}, c.row, 5, large ? 3355443 : 838860};
    expectStamped(lens, s, *table, {1, 3, 7, 20}, [cells](int64_t u) { return cells[u]; });
  }
}

// Lenses wider than the chunks of columns they are stamped in, their rows
// across the middle of the dome: cells from the accumulators, (u step) >>
// shift.
TEST(Stamping, WideLenses) {
  struct Case {
    const char* name;
    int64_t column1, column2, row, half;
  };
  const Case cases[] = {
      {"1100 across, inside", 600, 590, 4, 550},
      {"1100 across, off both sides", 300, 900, 10, 550},
      {"1601 across", 700, 640, 0, 800},
  };
  LensSettings s = settingsFor(1200, 11, {{"Lens Strength", 0.5f}});
  const BumpTable& table = *bumpTable(kSmallTableSide);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t step = s.numerator / (2 * c.half);
    const Lens lens{{c.column1, c.column2}, c.row, c.half, step};
    expectStamped(lens, s, table, {2, 11}, [step](int64_t u) { return (u * step) >> 11; });
  }
}

// "Lens Strength" 0 stamps every lens with gain 0: the maps stay the identity.
TEST(Stamping, NoStrengthLeavesTheIdentity) {
  constexpr int32_t W = 30, H = 17;
  const LensSettings s = settingsFor(W, H, {{"Lens Strength", 0.0f}});
  const Lens lenses[] = {projectBubble(s, {0, 0, 0, 1}), projectBubble(s, {-20, 5, 9, 1})};
  GuardedMap map1(W, H), map2(W, H);
  const GuardedMap identity(W, H);
  std::vector<RowSpan> spans1(H, RowSpan{0, 0}), spans2(H, RowSpan{0, 0});
  WarpPoint* const maps[2] = {map1.data(), map2.data()};
  RowSpan* const spans[2] = {spans1.data(), spans2.data()};
  stampLensRows(lenses, 2, s, *bumpTable(kSmallTableSide), maps, 0, H, spans);
  EXPECT_TRUE(testing::sameBits(map1.entries, identity.entries));
  EXPECT_TRUE(testing::sameBits(map2.entries, identity.entries));
}

}  // namespace
}  // namespace bubbles
