// The map builders of both plug-ins: the worked entries, the order of one
// call, partial rebuilds, the eye wiring and the ranges the render relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "effects/morph/map_build.h"
#include "effects/morph/maps.h"
#include "effects/wormhole/maps.h"
#include "tests/support/frames.h"
#include "tests/support/team.h"

namespace {

using morph::MapEntry;
using morph::MapInputs;

using EntryFunction = MapEntry (*)(int, const MapInputs&, int32_t, int32_t);

const morph::MapBuilders& kMorph = morph::kMorphMapBuilders;
const morph::MapBuilders& kWorm = wormhole::kWormholeMapBuilders;

struct Builder {
  const char* name;
  const morph::MapBuilders* builders;
  bool quarter;

  MapEntry entry(int map, const MapInputs& in, int32_t row, int32_t column) const {
    return (quarter ? builders->entry4K : builders->entry)(map, in, row, column);
  }
  // The requested fields of the whole map, over the team.
  void fields(MapEntry* map, int mapNumber, const MapInputs& in, unsigned fields) const {
    morph::buildMap(*builders, quarter, map, mapNumber, in, fields);
  }
};

const Builder kMorphFull{"morph", &kMorph, false};
const Builder kMorphQuarter{"morph 4K", &kMorph, true};
const Builder kWormFull{"wormhole", &kWorm, false};
const Builder kWormQuarter{"wormhole 4K", &kWorm, true};
const Builder kAllBuilders[] = {kMorphFull, kMorphQuarter, kWormFull, kWormQuarter};

enum Field { X1, X2, Y, Shade1, Shade2 };

int32_t field(const MapEntry& e, Field f) {
  switch (f) {
    case X1: return e.x1;
    case X2: return e.x2;
    case Y: return e.y;
    case Shade1: return e.shade1;
    case Shade2: return e.shade2;
  }
  return 0;
}

bool sameEntry(const MapEntry& a, const MapEntry& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr int kCurrent = morph::kCurrentMap;

struct WorkedEntry {
  const Builder* builder;
  int32_t width, height;
  float left, right;  // "CtrX Left Eye", "CtrX Right Eye"
  int map;
  int32_t row, column;
  Field field;
  int32_t expected;
};

// The worked entries of the builders' descriptions.
const WorkedEntry kWorkedEntries[] = {
    // Morph, full resolution: 100 x 100, both centres in the middle.
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 1, 50, 50, X1, 51000},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 1, 50, 50, X2, 51000},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 1, 50, 50, Y, 51120},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 2, 50, 50, X1, 51000},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 2, 50, 50, Y, 12750},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 3, 50, 50, X2, 51000},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 3, 50, 50, Y, 51120},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 4, 50, 50, X1, 50999},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 4, 50, 50, X2, 50999},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 4, 50, 50, Y, 83186},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, kCurrent, 50, 50, X1, 50999},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, kCurrent, 50, 50, Y, 83186},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 1, 50, 50, Shade1, 0},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, 2, 50, 50, Shade2, 0},
    {&kMorphFull, 100, 100, 0.5f, 0.5f, kCurrent, 50, 50, Shade1, 0},
    {&kMorphFull, 1920, 1080, 0.15f, 0.85f, 2, 0, 1919, Shade2, -10},
    {&kMorphFull, 192, 108, 0.15f, 0.85f, 4, 53, 96, Y, 103448},
    // Morph, quarter grid.
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 1, 525, 525, X1, 535500},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 2, 525, 525, X2, 535500},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 3, 525, 525, X1, 535500},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 1, 525, 525, Y, 160},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 2, 525, 525, Y, 133875},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 3, 525, 525, Y, 535530},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 4, 525, 525, Y, 197544},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, kCurrent, 525, 525, Y, 197544},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, 3, 525, 525, Shade1, 0},
    {&kMorphQuarter, 4200, 4200, 0.5f, 0.5f, kCurrent, 525, 525, Shade2, 0},
    {&kMorphQuarter, 4400, 4200, 0.5f, 0.5f, 4, 525, 550, Y, 181451},
    {&kMorphQuarter, 4400, 4200, 0.5f, 0.5f, kCurrent, 525, 550, Y, 206951},
    {&kMorphQuarter, 7680, 4320, 0.15f, 0.85f, 1, 0, 0, Y, 1040341},
    {&kMorphQuarter, 7680, 4320, 0.15f, 0.85f, 1, 0, 0, Shade1, 255},
    {&kMorphQuarter, 7680, 4320, 0.15f, 0.85f, kCurrent, 0, 0, Y, 180187},
    {&kMorphQuarter, 7680, 4320, 0.15f, 0.85f, kCurrent, 0, 0, Shade1, 180},
    {&kMorphQuarter, 7680, 4320, 0.15f, 0.85f, kCurrent, 0, 0, Shade2, 180},
    {&kMorphQuarter, 7680, 4320, 0.15f, 0.85f, 2, 0, 1919, Shade1, 11},
    {&kMorphQuarter, 7680, 4320, 0.15f, 0.85f, 2, 0, 1919, Shade2, -10},
    // Wormhole, full resolution, 1920 x 1080 unless stated.
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 1, 0, 0, X1, 13030},  // 1932.78 wrapped to 12.78
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 1, 0, 0, Shade1, 255},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 2, 0, 0, Shade1, 0},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 2, 0, 1919, Shade2, -10},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 2, 1079, 1919, Shade2, -9},
    {&kWormFull, 1920, 1080, 0.0f, 0.85f, 2, 0, 1919, Shade2, -14},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, kCurrent, 540, 960, X1, 987768},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, kCurrent, 540, 960, X2, 970632},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, kCurrent, 540, 960, Y, 67176},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, kCurrent, 540, 960, Shade1, 0},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 3, 540, 960, Shade2, 0},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 4, 540, 960, Shade1, 0},
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 3, 540, 960, Y, 550800},  // angle row at cy
    {&kWormFull, 1920, 1080, 0.15f, 0.85f, 4, 539, 960, Y, 0},       // Hd, wrapped to 0
    // Wormhole, quarter grid, 7680 x 4320 with the default centres.
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 1, 0, 960, Y, 0},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 2, 539, 960, Y, 0},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 3, 540, 960, Y, 550800},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 4, 1079, 960, Y, 550800},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 1, 0, 1919, X2, 24645},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 1, 0, 1919, X1, 1931001},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 1, 0, 1919, Shade1, 254},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 1, 0, 1919, Shade2, 254},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 2, 0, 1919, Shade1, 11},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 2, 0, 1919, Shade2, -10},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 2, 1079, 1919, Shade1, 11},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, 2, 1079, 1919, Shade2, -9},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, kCurrent, 540, 960, Y, 495576},
    {&kWormQuarter, 7680, 4320, 0.15f, 0.85f, kCurrent, 539, 960, Y, 361225},
};

TEST(MapBuilders, WorkedEntries) {
  const char* fieldNames[] = {"x1", "x2", "y", "shade1", "shade2"};
  for (const WorkedEntry& w : kWorkedEntries) {
    SCOPED_TRACE(std::string(w.builder->name) + " " + std::to_string(w.width) + "x" + std::to_string(w.height) +
                 " map " + std::to_string(w.map) + " (" + std::to_string(w.row) + ", " + std::to_string(w.column) +
                 ") " + fieldNames[w.field]);
    const MapEntry e = w.builder->entry(w.map, {w.width, w.height, w.left, w.right}, w.row, w.column);
    EXPECT_EQ(field(e, w.field), w.expected);
  }
}

// The quarter grid starts above 4096 on either side; the builders' geometry
// and the state's grid agree on it, and Wd, Hd keep what W / 4 truncates.
TEST(MapBuilders, QuarterGridAboveFourThousandNinetySixOnEitherSide) {
  struct Case {
    int32_t width, height;
    bool quarter;
    int32_t columns, rows;
    double wd, hd;
  } cases[] = {
      {4096, 4096, false, 4096, 4096, 4096.0, 4096.0}, {4097, 100, true, 1024, 25, 1024.25, 25.0},
      {100, 4097, true, 25, 1024, 25.0, 1024.25},      {4098, 8, true, 1024, 2, 1024.5, 2.0},
      {4099, 2000, true, 1024, 500, 1024.75, 500.0},   {2, 5000, true, 0, 1250, 0.5, 1250.0},
      {7683, 4322, true, 1920, 1080, 1920.75, 1080.5}, {1, 1, false, 1, 1, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const morph::MapGrid grid = morph::mapGrid(c.width, c.height);
    EXPECT_EQ(grid.quarter, c.quarter);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.width, c.wd);
    EXPECT_EQ(grid.height, c.hd);
    const morph::MapGeometry g = morph::mapGeometry({c.width, c.height, 0.15f, 0.85f}, c.quarter);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.wd, c.wd);
    EXPECT_EQ(g.hd, c.hd);
  }
}

// The position ranges the wormhole maps are described with at 1920 x 1080,
// and on the 7680 x 4320 quarter grid of the same size, with the default
// centres: the least and the greatest column, in pixels, to within one.
TEST(MapBuilders, WormholeColumnRangesAtTheirDescribedSizes) {
  struct Case {
    const Builder* builder;
    int32_t width, height;
    int map;
    bool bothEyes;  // else eye 1 alone
    double least, greatest;
  } cases[] = {
      {&kWormFull, 1920, 1080, 3, true, 0.0, 461.0},
      {&kWormFull, 1920, 1080, 4, true, 0.0, 321.0},
      {&kWormFull, 1920, 1080, kCurrent, true, 0.18 * 1920, 0.82 * 1920},
      {&kWormQuarter, 7680, 4320, 3, true, 0.0, 461.0},
      {&kWormQuarter, 7680, 4320, 4, true, 0.0, 321.0},
      {&kWormQuarter, 7680, 4320, kCurrent, false, 363.0, 1574.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.builder->name) + " map " + std::to_string(c.map));
    const morph::MapGrid grid = morph::mapGrid(c.width, c.height);
    std::vector<MapEntry> map(std::size_t(morph::entryCount(grid)));
    c.builder->fields(map.data(), c.map, {c.width, c.height, 0.15f, 0.85f}, morph::kAllFields);
    int32_t least = INT32_MAX, greatest = INT32_MIN;
    for (const MapEntry& e : map) {
      least = std::min({least, e.x1, c.bothEyes ? e.x2 : e.x1});
      greatest = std::max({greatest, e.x1, c.bothEyes ? e.x2 : e.x1});
    }
    EXPECT_NEAR(least / 1020.0, c.least, 1.0);
    EXPECT_NEAR(greatest / 1020.0, c.greatest, 1.0);
  }
}

// A map that holds a pattern no builder writes, so every write shows.
std::vector<MapEntry> sentinelMap(std::size_t n) {
  std::vector<MapEntry> map(n);
  for (std::size_t i = 0; i < n; ++i) map[i] = {-7 - int32_t(i), -9, -11, -13, -15};
  return map;
}

struct Size {
  int32_t width, height;
};

// The builders write each grid entry as the entry function gives it, and
// nothing past the grid, whatever the number of threads. Whole maps at full
// resolution are built a row and its mirror row at a time: odd and even
// heights (a centre row that is its own mirror).
TEST(MapBuilders, BuildWritesTheGridEntriesAndNothingElse) {
  const Size fullSizes[] = {{1, 1}, {3, 2}, {1, 9}, {9, 1}, {15, 7}, {33, 17}, {16, 10}};
  const Size quarterSizes[] = {{4097, 5}, {4103, 9}, {13, 4101}, {2, 5000}, {5000, 2}};
  for (const Builder& b : kAllBuilders) {
    for (const Size& size : b.quarter ? std::vector<Size>(std::begin(quarterSizes), std::end(quarterSizes))
                                      : std::vector<Size>(std::begin(fullSizes), std::end(fullSizes))) {
      const int32_t columns = b.quarter ? size.width / 4 : size.width;
      const int32_t rows = b.quarter ? size.height / 4 : size.height;
      const std::size_t grid = std::size_t(columns) * std::size_t(rows);
      const MapInputs in{size.width, size.height, 0.3f, 0.9f};
      for (int map = 0; map <= 4; ++map) {
        SCOPED_TRACE(std::string(b.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                     " map " + std::to_string(map));
        std::vector<MapEntry> one = sentinelMap(grid + 3), many = sentinelMap(grid + 3);
        const std::vector<MapEntry> untouched = sentinelMap(grid + 3);
        testsupport::withTeam(1, [&] { b.fields(one.data(), map, in, morph::kAllFields); });
        testsupport::withTeam(8, [&] { b.fields(many.data(), map, in, morph::kAllFields); });
        ASSERT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(MapEntry)), 0);
        for (int32_t r = 0; r < rows; ++r) {
          for (int32_t c = 0; c < columns; ++c) {
            ASSERT_TRUE(sameEntry(one[std::size_t(r) * columns + c], b.entry(map, in, r, c))) << r << ", " << c;
          }
        }
        for (std::size_t i = grid; i < grid + 3; ++i) EXPECT_TRUE(sameEntry(one[i], untouched[i])) << i;
      }
    }
  }
}

// Eye 1 follows "CtrX Right Eye" alone, eye 2 "CtrX Left Eye" alone, and the
// row neither: swapping the two values swaps the eye fields of every entry.
TEST(MapBuilders, SwappingTheCentresSwapsTheEyeFields) {
  for (const Builder& b : kAllBuilders) {
    const Size size = b.quarter ? Size{4103, 29} : Size{29, 17};
    const MapInputs in{size.width, size.height, 0.05f, 0.7f};
    const MapInputs swapped{size.width, size.height, 0.7f, 0.05f};
    const MapInputs equal{size.width, size.height, 0.7f, 0.7f};
    const int32_t columns = b.quarter ? size.width / 4 : size.width;
    const int32_t rows = b.quarter ? size.height / 4 : size.height;
    for (int map = 0; map <= 4; ++map) {
      SCOPED_TRACE(std::string(b.name) + " map " + std::to_string(map));
      for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
          const MapEntry e = b.entry(map, in, r, c), s = b.entry(map, swapped, r, c), q = b.entry(map, equal, r, c);
          ASSERT_EQ(e.x1, s.x2);
          ASSERT_EQ(e.x2, s.x1);
          ASSERT_EQ(e.shade1, s.shade2);
          ASSERT_EQ(e.shade2, s.shade1);
          ASSERT_EQ(e.y, s.y);
          ASSERT_EQ(q.x1, q.x2);
          ASSERT_EQ(q.shade1, q.shade2);
        }
      }
    }
  }
}

// Rebuilding only the fields of one eye gives the map a full rebuild gives.
TEST(MapBuilders, PartialRebuildEqualsFullRebuild) {
  for (const Builder& b : kAllBuilders) {
    const Size size = b.quarter ? Size{4099, 45} : Size{31, 18};
    const MapInputs before{size.width, size.height, 0.15f, 0.85f};
    const std::size_t n = b.quarter ? std::size_t(size.width / 4) * (size.height / 4)
                                    : std::size_t(size.width) * size.height;
    for (int map = 1; map <= 4; ++map) {
      SCOPED_TRACE(std::string(b.name) + " map " + std::to_string(map));
      std::vector<MapEntry> partial(n), full(n);
      b.fields(partial.data(), map, before, morph::kAllFields);
      MapInputs after = before;
      after.ctrXLeftEye = 0.4f;
      b.fields(partial.data(), map, after, morph::kEye2Fields);
      after.ctrXRightEye = 1.0f;
      b.fields(partial.data(), map, after, morph::kEye1Fields);
      b.fields(full.data(), map, after, morph::kAllFields);
      EXPECT_EQ(std::memcmp(partial.data(), full.data(), n * sizeof(MapEntry)), 0);
    }
  }
}

// What the render relies on: at full resolution every cell lies in the 4W and
// 4H lookups; on the quarter grid every position below 1020 Wd and 1020 Hd.
// Shades never pass 255, and only target 2 dips a little below 0.
TEST(MapBuilders, EntriesStayInTheirRanges) {
  const Size fullSizes[] = {{1, 1}, {2, 3}, {7, 5}, {40, 3}, {3, 40}, {160, 9}, {9, 160}, {64, 36}};
  const Size quarterSizes[] = {{4097, 5}, {4099, 21}, {21, 4099}, {5000, 11}, {4103, 703}};
  const float centres[][2] = {{0.15f, 0.85f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
  for (const Builder& b : kAllBuilders) {
    for (const Size& size : b.quarter ? std::vector<Size>(std::begin(quarterSizes), std::end(quarterSizes))
                                      : std::vector<Size>(std::begin(fullSizes), std::end(fullSizes))) {
      for (const auto& centre : centres) {
        const MapInputs in{size.width, size.height, centre[0], centre[1]};
        const int32_t columns = b.quarter ? size.width / 4 : size.width;
        const int32_t rows = b.quarter ? size.height / 4 : size.height;
        const int64_t xLimit = b.quarter ? int64_t(1020 * 0.25 * size.width) : 4 * 256 * int64_t(size.width);
        const int64_t yLimit = b.quarter ? int64_t(1020 * 0.25 * size.height) : 4 * 256 * int64_t(size.height);
        std::vector<MapEntry> map(std::size_t(columns) * rows);
        for (int m = 0; m <= 4; ++m) {
          SCOPED_TRACE(std::string(b.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                       " map " + std::to_string(m));
          b.fields(map.data(), m, in, morph::kAllFields);
          for (const MapEntry& e : map) {
            ASSERT_GE(e.x1, 0);
            ASSERT_GE(e.x2, 0);
            ASSERT_GE(e.y, 0);
            ASSERT_LE(e.x1, xLimit);
            ASSERT_LE(e.x2, xLimit);
            ASSERT_LE(e.y, yLimit);
            const int32_t cells = b.quarter ? 1 : 4;
            ASSERT_LT(e.x1 >> 8, cells * size.width);
            ASSERT_LT(e.x2 >> 8, cells * size.width);
            ASSERT_LT(e.y >> 8, cells * size.height);
            ASSERT_LE(e.shade1, 255);
            ASSERT_LE(e.shade2, 255);
            ASSERT_GE(e.shade1, m == 2 ? -20 : 0);
            ASSERT_GE(e.shade2, m == 2 ? -20 : 0);
          }
        }
      }
    }
  }
}

// The wrap adds the period while below 0, then takes it off while at or above
// it; the pre-reduction must give that value.
TEST(MapBuilders, WrapEqualsOnePeriodAtATime) {
  std::mt19937_64 random(6);
  std::uniform_real_distribution<double> value(-5000.0, 5000.0);
  const double periods[] = {0.25, 1.0, 1.25, 17.5, 108.0, 1024.75, 4320.0};
  for (double period : periods) {
    for (int i = 0; i < 20000; ++i) {
      const double v = i < 4 ? (i - 2) * period : value(random) * (i % 3 == 0 ? 1.0 : 1e-3 * period);
      double literal = v;
      while (literal < 0) literal += period;
      while (literal >= period) literal -= period;
      ASSERT_EQ(morph::wrapInto(v, period), literal) << v << " in " << period;
    }
  }
}

// The frame's offsets are wrapped the other way round: take the period off
// while at or above it, then add it while below 0. That order can leave a
// tiny negative value at the period itself where the wrap gives 0; either
// way the lookup, which adds the truncated offset to a wrap-table value in
// [0, W') and corrects once, gets the same cell.
TEST(MapBuilders, WrapGivesTheLookupShiftOfTheOffsetLoops) {
  const auto offsetLoops = [](double v, double period) {
    while (v >= period) v -= period;
    while (v < 0) v += period;
    return v;
  };
  EXPECT_EQ(offsetLoops(-1e-20, 10.25), 10.25);
  EXPECT_EQ(morph::wrapInto(-1e-20, 10.25), 0.0);

  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> value(-3000.0, 3000.0);
  for (int32_t columns : {1, 3, 10, 1024}) {
    for (double part : {0.0, 0.25, 0.5, 0.75}) {
      const double period = columns + part;
      std::vector<double> values = {-1e-300, -1e-20, -period * 1e-17, -0.0, 0.0, -period, -2 * period,
                                    period,  2 * period, std::nextafter(period, 0.0), -std::nextafter(period, 0.0)};
      for (int i = 0; i < 2000; ++i) values.push_back(value(random));
      for (double v : values) {
        const int32_t loops = static_cast<int32_t>(offsetLoops(v, period));
        const int32_t wrapped = static_cast<int32_t>(morph::wrapInto(v, period));
        for (int32_t table : {0, columns - 1}) {
          const auto cell = [&](int32_t shift) {
            int32_t c = table + shift;
            if (c >= columns) {
              c -= columns;
            } else if (c < 0) {
              c += columns;
            }
            return c;
          };
          ASSERT_EQ(cell(loops), cell(wrapped)) << v << " in " << period;
          ASSERT_GE(cell(wrapped), 0);
          ASSERT_LT(cell(wrapped), columns);
        }
      }
    }
  }
}

// Rows are built one range at a time inside a frame: any split into ranges
// gives the whole map, and rows outside the grid are left alone.
TEST(MapBuilders, RowRangesMakeTheWholeMap) {
  for (const Builder& b : kAllBuilders) {
    const Size size = b.quarter ? Size{4107, 45} : Size{23, 11};
    const int32_t columns = b.quarter ? size.width / 4 : size.width;
    const int32_t rows = b.quarter ? size.height / 4 : size.height;
    const std::size_t n = std::size_t(columns) * rows;
    const MapInputs in{size.width, size.height, 0.25f, 0.65f};
    const morph::MapRowsBuilder build = b.quarter ? b.builders->buildRows4K : b.builders->buildRows;
    for (int map = 0; map <= 4; ++map) {
      SCOPED_TRACE(std::string(b.name) + " map " + std::to_string(map));
      std::vector<MapEntry> whole = sentinelMap(n + 3), ranges = sentinelMap(n + 3);
      b.fields(whole.data(), map, in, morph::kAllFields);
      build(ranges.data(), map, in, morph::kAllFields, -2, 1);
      build(ranges.data(), map, in, morph::kAllFields, 1, 4);
      for (int32_t r = 4; r < rows + 2; ++r) build(ranges.data(), map, in, morph::kAllFields, r, r + 1);
      EXPECT_EQ(std::memcmp(whole.data(), ranges.data(), (n + 3) * sizeof(MapEntry)), 0);
    }
  }
}

// Creation builds the current map and the selected target together, sharing
// what their entries take from each place: each reads as when built alone,
// with even and odd heights (the centre row is its own mirror or not).
TEST(MapBuilders, CurrentAndTargetBuiltTogetherReadAsBuiltAlone) {
  const std::vector<Size> fullSizes{{23, 11}, {24, 12}, {1, 1}, {5, 2}}, quarterSizes{{4107, 45}, {4, 4101}};
  for (const Builder& b : kAllBuilders) {
    for (const Size size : b.quarter ? quarterSizes : fullSizes) {
      const std::size_t n = std::size_t(morph::entryCount(morph::mapGrid(size.width, size.height)));
      const MapInputs in{size.width, size.height, 0.3f, 0.9f};
      for (int target = 1; target <= 4; ++target) {
        SCOPED_TRACE(std::string(b.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                     " target " + std::to_string(target));
        std::vector<MapEntry> current = sentinelMap(n + 3), targetMap = sentinelMap(n + 3);
        std::vector<MapEntry> currentAlone = sentinelMap(n + 3), targetAlone = sentinelMap(n + 3);
        morph::buildCurrentAndTarget(*b.builders, b.quarter, current.data(), targetMap.data(), target, in);
        b.fields(currentAlone.data(), morph::kCurrentMap, in, morph::kAllFields);
        b.fields(targetAlone.data(), target, in, morph::kAllFields);
        EXPECT_EQ(std::memcmp(current.data(), currentAlone.data(), (n + 3) * sizeof(MapEntry)), 0);
        EXPECT_EQ(std::memcmp(targetMap.data(), targetAlone.data(), (n + 3) * sizeof(MapEntry)), 0);
      }
    }
  }
}

// The order of one call: n = 0 asks for all and zeroes the accumulators, n =
// 1 to 4 for one target only, any other n for nothing; the maps then read as
// those builds.
struct CallCase {
  const char* name;
  const morph::MapBuilders* builders;
  Size size;
};

const CallCase kCallCases[] = {{"morph", &kMorph, {13, 7}},
                               {"morph 4K", &kMorph, {4101, 30}},
                               {"wormhole", &kWorm, {13, 7}},
                               {"wormhole 4K", &kWorm, {30, 4101}}};

// A state with the five maps of the grid, each holding the sentinel pattern.
void allocateMaps(morph::MorphState& state, const morph::MapGrid& grid, const morph::MapBuilders& builders) {
  const std::size_t n = std::size_t(morph::entryCount(grid));
  state.grid = grid;
  state.builders = &builders;
  state.currentMap = platform::allocatePages<MapEntry>(int64_t(n));
  for (auto& t : state.targetMaps) t = platform::allocatePages<MapEntry>(int64_t(n));
  const std::vector<MapEntry> s = sentinelMap(n);
  for (int m = 0; m <= 4; ++m) std::memcpy(state.map(m), s.data(), n * sizeof(MapEntry));
}

std::vector<MapEntry> mapOf(const morph::MorphState& state, int m) {
  std::vector<MapEntry> map(std::size_t(morph::entryCount(state.grid)));
  morph::readMap(state, m, map.data());
  return map;
}

TEST(MapBuilders, OneCallBuildsTheMapsItsNumberNames) {
  for (const CallCase& c : kCallCases) {
    const morph::MapGrid grid = morph::mapGrid(c.size.width, c.size.height);
    const Builder b{c.name, c.builders, grid.quarter};
    const std::size_t n = std::size_t(morph::entryCount(grid));
    const MapInputs in{c.size.width, c.size.height, 0.2f, 0.6f};
    for (int32_t number : {-1, 0, 1, 2, 3, 4, 5}) {
      SCOPED_TRACE(std::string(c.name) + " n = " + std::to_string(number));
      morph::MorphState state;
      allocateMaps(state, grid, *c.builders);
      state.phaseX = 1.5;
      state.phaseY = -2.0;
      state.scrollX = 3.0;
      state.scrollY = 4.0;
      EXPECT_EQ(morph::makeTwisterMap(state, in, number), 0);
      for (int m = 0; m <= 4; ++m) {
        const bool built = number == 0 || (m != 0 && number == m);
        std::vector<MapEntry> expected = sentinelMap(n);
        if (built) b.fields(expected.data(), m, in, morph::kAllFields);
        EXPECT_EQ(std::memcmp(mapOf(state, m).data(), expected.data(), n * sizeof(MapEntry)), 0) << "map " << m;
      }
      const bool reset = number == 0;
      EXPECT_EQ(state.phaseX, reset ? 0.0 : 1.5);
      EXPECT_EQ(state.phaseY, reset ? 0.0 : -2.0);
      EXPECT_EQ(state.scrollX, reset ? 0.0 : 3.0);
      EXPECT_EQ(state.scrollY, reset ? 0.0 : 4.0);
    }
  }
}

// However the centres move between calls, each call leaves its target
// reading as a fresh build from the call's centres and touches no other map.
TEST(MapBuilders, EveryCallLeavesItsTargetAFreshBuildOfItsCentres) {
  struct Call {
    int32_t number;
    float left, right;
  } calls[] = {{2, 0.4f, 0.85f}, {2, 0.4f, 0.85f}, {2, 0.4f, 0.1f}, {3, 0.4f, 0.1f},
               {2, 0.15f, 0.85f}, {1, 0.15f, 0.85f}, {3, 1.0f, 0.0f}, {2, 1.0f, 0.0f}};
  for (const CallCase& c : kCallCases) {
    const morph::MapGrid grid = morph::mapGrid(c.size.width, c.size.height);
    const Builder b{c.name, c.builders, grid.quarter};
    morph::MorphState state;
    allocateMaps(state, grid, *c.builders);
    ASSERT_EQ(morph::makeTwisterMap(state, {c.size.width, c.size.height, 0.15f, 0.85f}, 0), 0);
    for (const Call& call : calls) {
      SCOPED_TRACE(std::string(c.name) + " n = " + std::to_string(call.number) + ", centres " +
                   std::to_string(call.left) + " " + std::to_string(call.right));
      std::vector<std::vector<MapEntry>> before;
      for (int m = 0; m <= 4; ++m) before.push_back(mapOf(state, m));
      const MapInputs in{c.size.width, c.size.height, call.left, call.right};
      ASSERT_EQ(morph::makeTwisterMap(state, in, call.number), 0);
      for (int m = 0; m <= 4; ++m) {
        std::vector<MapEntry> expected = before[std::size_t(m)];
        if (m == call.number) b.fields(expected.data(), m, in, morph::kAllFields);
        EXPECT_EQ(std::memcmp(mapOf(state, m).data(), expected.data(), expected.size() * sizeof(MapEntry)), 0)
            << "map " << m;
      }
    }
  }
}

// Right after creation the morph's current map is target 4; on the quarter
// grid only in its columns and shades unless W = H.
TEST(MapBuilders, MorphCurrentMapStartsAsTargetFour) {
  const MapInputs full{37, 21, 0.15f, 0.85f};
  for (int32_t r = 0; r < full.height; ++r) {
    for (int32_t c = 0; c < full.width; ++c) {
      ASSERT_TRUE(sameEntry(kMorph.entry(kCurrent, full, r, c), kMorph.entry(4, full, r, c)));
    }
  }
  const MapInputs quarter{4400, 4200, 0.15f, 0.85f};
  int rowsDiffer = 0;
  for (int32_t r = 0; r < 1050; r += 7) {
    for (int32_t c = 0; c < 1100; c += 13) {
      const MapEntry cur = kMorph.entry4K(kCurrent, quarter, r, c), t4 = kMorph.entry4K(4, quarter, r, c);
      ASSERT_EQ(cur.x1, t4.x1);
      ASSERT_EQ(cur.x2, t4.x2);
      ASSERT_EQ(cur.shade1, t4.shade1);
      ASSERT_EQ(cur.shade2, t4.shade2);
      rowsDiffer += cur.y != t4.y;
    }
  }
  EXPECT_GT(rowsDiffer, 0);
}

}  // namespace
