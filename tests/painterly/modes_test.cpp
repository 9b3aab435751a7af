// The brush, the nine painter modes and their choice by "Mode": the values
// worked out for them, and the settings a mode gives a frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/painterly/brush.h"
#include "effects/painterly/frame.h"
#include "effects/painterly/modes.h"
#include "tests/painterly/support.h"

namespace painterly {
namespace {

// Texels are stored row by row, kBrushSide to a row.
uint8_t texel(int x, int y) { return brushTable().texels[std::size_t(y * kBrushSide + x)]; }

TEST(Brush, RaisedCosineAlongTheCentreRow) {
  struct Case {
    int column, value;
  };
  // Along row 128 the texel holds 255 out to column 166, then falls to 0 by column 255.
  for (const Case& c : {Case{128, 255}, {140, 255}, {166, 255}, {167, 252}, {168, 248}, {192, 160}, {200, 128},
                        {228, 36}, {250, 1}, {255, 0}}) {
    EXPECT_EQ(texel(c.column, 128), c.value) << "column " << c.column;
  }
}

TEST(Brush, RoundSymmetricAndEmptyOnRowAndColumnZero) {
  // Row 0 and column 0 are empty, so for x from 1 the mirrored texel 256 - x stays inside the
  // table.
  for (int i = 0; i < kBrushSide; ++i) {
    ASSERT_EQ(texel(i, 0), 0) << i;
    ASSERT_EQ(texel(0, i), 0) << i;
  }
  for (int y = 1; y < kBrushSide; ++y) {
    for (int x = 1; x < kBrushSide; ++x) {
      ASSERT_EQ(texel(x, y), texel(y, x)) << x << ", " << y;
      ASSERT_EQ(texel(x, y), texel(256 - x, y)) << x << ", " << y;  // about the centre column
      // Squared distances below 1452 from (128, 128) lie on the full-strength plateau. On the
      // centre row that reaches column 166, since 38 x 38 = 1444.
      const int d2 = (x - 128) * (x - 128) + (y - 128) * (y - 128);
      if (d2 < 1452) {
        ASSERT_EQ(texel(x, y), 255) << x << ", " << y;  // the plateau
      }
    }
  }
}

// The painter visits only a row's span: it must hold every non-zero texel.
TEST(Brush, SpansHoldEveryNonZeroTexelOfTheirRow) {
  // A row's span must cover every non-zero texel, and a non-empty span starts and ends on non-zero
  // texels. An empty row has first past last.
  for (int y = 0; y < kBrushSide; ++y) {
    const BrushSpan span = brushTable().spans[std::size_t(y)];
    for (int x = 0; x < kBrushSide; ++x) {
      if (texel(x, y) != 0) {
        ASSERT_TRUE(x >= span.first && x <= span.last) << x << ", " << y;
      }
    }
    if (span.first <= span.last) {
      EXPECT_NE(texel(span.first, y), 0);
      EXPECT_NE(texel(span.last, y), 0);
    }
  }
  EXPECT_GT(brushTable().spans[0].first, brushTable().spans[0].last);  // row 0 is empty
}

// Built once through makeModes and shared by every test here.
const ModeTable& modes() {
  static const ModeTable table = [] {
    ModeTable t{};
    makeModes(t);
    return t;
  }();
  return table;
}

struct Entry {
  int mode, index, red, green, blue;
};

TEST(PainterModes, ColourTableEntries) {
  // Mode 1 is a falling grey ramp, 255 at entry 0 down to 0 at 255. Modes 4 and 5 run the same
  // colour in opposite directions.
  const Entry entries[] = {
      {0, 0, 0, 0, 0},       {0, 1, 1, 1, 1},       {0, 2, 6, 6, 6},       {0, 3, 9, 9, 9},
      {0, 148, 254, 254, 254}, {0, 149, 255, 255, 255}, {0, 255, 255, 255, 255},
      {1, 0, 255, 255, 255}, {1, 100, 155, 155, 155}, {1, 255, 0, 0, 0},
      {2, 0, 0, 0, 0},       {2, 3, 0, 0, 0},       {2, 255, 254, 254, 254},
      {3, 0, 224, 224, 224}, {3, 15, 224, 224, 224}, {3, 16, 192, 192, 192}, {3, 127, 0, 0, 0},
      {3, 128, 224, 224, 224}, {3, 255, 0, 0, 0},
      {4, 0, 0, 0, 0},       {4, 255, 248, 240, 44},
      {5, 0, 248, 240, 44},  {5, 255, 0, 0, 0},
      {6, 255, 214, 214, 214},
      {7, 1, 0, 0, 0},       {7, 2, 1, 1, 1},       {7, 255, 138, 138, 138},
      {8, 0, 0, 0, 0},       {8, 255, 138, 138, 138},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(::testing::Message() << "mode " << e.mode << " entry " << e.index);
    const ModeRecord& m = modes()[std::size_t(e.mode)];
    EXPECT_EQ(m.lutR[std::size_t(e.index)], e.red);
    EXPECT_EQ(m.lutG[std::size_t(e.index)], e.green);
    EXPECT_EQ(m.lutB[std::size_t(e.index)], e.blue);
  }
  // Mode 0 reaches 255 at 149 and stays; modes 7 and 8 peak below their ends.
  for (int i = 149; i < 256; ++i) EXPECT_EQ(modes()[0].lutR[std::size_t(i)], 255) << i;
  // max_element over the whole table finds peaks that lie at neither end.
  const auto peak = [](const std::array<uint8_t, 256>& t) { return *std::max_element(t.begin(), t.end()); };
  EXPECT_EQ(peak(modes()[6].lutR), 214);
  EXPECT_EQ(peak(modes()[7].lutR), 143);
  EXPECT_EQ(peak(modes()[8].lutR), 142);
  EXPECT_EQ(peak(modes()[4].lutR), 248);
  EXPECT_EQ(peak(modes()[4].lutG), 240);
  EXPECT_EQ(peak(modes()[4].lutB), 44);
}

TEST(PainterModes, ScalarFields) {
  struct Row {
    float speedMul, dotMul, dotAdd;
    int t1, s1, t2, s2, countMul;
  };
  // Rows follow the mode order. Modes 0 and 4 share their fields, as do mode 1 and modes 5 to 8.
  const Row rows[kModeCount] = {
      {10, 256, 0, 12, 50, 20, 0, 1024}, {8, 164, 92, 0, 0, 0, 0, 256},    {6, 256, 0, 0, 30, 5, 10, 1024},
      {8, 192, 64, 0, 0, 0, 0, 256},     {10, 256, 0, 12, 50, 20, 0, 1024}, {6, 164, 92, 0, 0, 0, 0, 256},
      {6, 164, 92, 0, 0, 0, 0, 256},     {6, 164, 92, 0, 0, 0, 0, 256},     {6, 164, 92, 0, 0, 0, 0, 256},
  };
  for (int i = 0; i < kModeCount; ++i) {
    SCOPED_TRACE(i);
    const ModeRecord& m = modes()[std::size_t(i)];
    const Row& r = rows[i];
    EXPECT_EQ(m.speedMul, r.speedMul);
    EXPECT_EQ(m.speedAdd, 0.0f);
    EXPECT_EQ(m.dotMul, r.dotMul);
    EXPECT_EQ(m.dotAdd, r.dotAdd);
    EXPECT_EQ(m.densityThreshold1, r.t1);
    EXPECT_EQ(m.densitySubstitute1, r.s1);
    EXPECT_EQ(m.densityThreshold2, r.t2);
    EXPECT_EQ(m.densitySubstitute2, r.s2);
    EXPECT_EQ(m.countMul, r.countMul);
    EXPECT_EQ(m.attractorCount, 8);
  }
}

TEST(PainterModes, ModeValueSelectsTheRecord) {
  struct Case {
    float value;
    int record;
  };
  // The record is the value times 8, truncated and clamped to 0 .. 8: 0.27 gives 2.16, so record
  // 2. Out-of-range values clamp, and NaN gives record 0.
  for (const Case& c : {Case{0.0f, 0}, {0.124f, 0}, {0.125f, 1}, {0.27f, 2}, {0.5f, 4}, {0.999f, 7}, {1.0f, 8},
                        {-0.3f, 0}, {1.5f, 8}, {1e30f, 8}, {-1e30f, 0}, {std::nanf(""), 0}}) {
    EXPECT_EQ(modeIndex(c.value), c.record) << c.value;
  }
}

// What a mode gives the frame from "Num Particles" and "Dot Scale".
TEST(PainterModes, ParticleCountsAndDotSizes) {
  struct Case {
    int mode;
    float numParticles, dotScale;
    int count;
    float dotPerWidth;  // dot size x 384 / width
  };
  // With width 768, dot size is (Dot Scale x dotMul + dotAdd) x 768 / 384, hence the doubling
  // below. The count is 10 + Num Particles x countMul, truncated: 0.17 x 1024 = 174.08 gives 184,
  // and 0.17 x 256 = 43.52 gives 53.
  const Case cases[] = {
      {0, 0.0f, 1.0f, 10, 256},  {0, 1.0f, 0.0f, 1024, 0},  {2, 0.17f, 1.0f, 184, 256}, {4, 1.0f, 0.0f, 1024, 0},
      {1, 0.0f, 0.0f, 10, 92},   {1, 1.0f, 1.0f, 266, 256}, {3, 0.17f, 0.0f, 53, 64},   {3, 1.0f, 1.0f, 266, 256},
      {5, 0.17f, 0.0f, 53, 92},  {8, 1.0f, 0.0f, 266, 92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", Num Particles " << c.numParticles
                                      << ", Dot Scale " << c.dotScale);
    const testing::Values values =
        testing::with({{"Num Particles", c.numParticles}, {"Dot Scale", c.dotScale}});
    const FrameQuantities q = frameQuantities(768, 100, values, modes()[std::size_t(c.mode)]);
    EXPECT_EQ(q.particleCount, c.count);
    EXPECT_EQ(q.dotSize, c.dotPerWidth * 2.0f);
  }
}

}  // namespace
}  // namespace painterly
