// The canvases' starting picture, each particle's projection, and single dots
// stamped by the band painter against the dot stamped pixel by pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "effects/painterly/canvas.h"
#include "effects/painterly/paint.h"
#include "tests/painterly/reference.h"
#include "tests/painterly/support.h"

namespace painterly {
namespace {

using testing::Changes;
using testing::with;

// 256 pixels whose bytes are all i (alpha too), copied by one setting.
std::vector<uint8_t> copyRamp(const Changes& changes, int32_t bpp) {
  const testing::Values v = with(changes);
  const CanvasCopy copy = canvasCopy(v[param::kInAmount], v[param::kInMul], v[param::kAlphaMode]);
  std::vector<uint8_t> in(256 * std::size_t(bpp)), canvas(256 * 4, 0x5A);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i / std::size_t(bpp));
  copyCanvasRow(copy, bpp, in.data(), canvas.data(), 256);
  return canvas;
}

TEST(CanvasCopy, EveryByteThroughEachSetting) {
  struct Case {
    const char* name;
    Changes changes;
    int32_t bpp;
    int amount, divisor;  // 0: black
    int alpha;            // -1 scaled like a colour, -2 copied
    std::vector<std::pair<int, int>> worked;  // input byte, canvas byte
  };
  const Case cases[] = {
      {"defaults", {}, 4, 252, 11, 255, {{11, 252}, {12, 18}, {100, 242}, {0, 0}}},
      {"Alpha Mode 0.49", {{"Alpha Mode", 0.49f}}, 4, 252, 11, 255, {}},
      {"Alpha Mode 0.5", {{"Alpha Mode", 0.5f}}, 4, 252, 11, -1, {{255, 209}}},
      {"Alpha Mode 1", {{"Alpha Mode", 1.0f}}, 4, 252, 11, -2, {}},
      {"divisor 1024, amount 255", {{"In Mul", 1.0f}, {"In Amount", 1.0f}}, 4, 255, 1024, 255, {{255, 63}}},
      {"3 bytes", {}, 3, 252, 11, 0, {{12, 18}}},
      {"amount 0", {{"In Amount", 0.003f}, {"Alpha Mode", 1.0f}}, 4, 0, 1, 255, {{200, 0}}},
      {"amount 0, 3 bytes", {{"In Amount", 0.0f}}, 3, 0, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> canvas = copyRamp(c.changes, c.bpp);
    for (int v = 0; v < 256; ++v) {
      const uint8_t* px = &canvas[std::size_t(v) * 4];
      const auto scaled = uint8_t(v * c.amount / c.divisor);  // the low byte: a quotient above 255 wraps
      for (int k = 0; k < 3; ++k) ASSERT_EQ(px[k], scaled) << "byte " << v << " colour " << k;
      const int alpha = c.alpha == -1 ? scaled : c.alpha == -2 ? v : c.alpha;
      ASSERT_EQ(px[3], alpha) << "byte " << v;
    }
    for (auto [in, out] : c.worked) EXPECT_EQ(canvas[std::size_t(in) * 4], out) << in;
  }
}

ModeTable modeTable() {
  ModeTable t{};
  makeModes(t);
  return t;
}

PaintSettings paintSettingsFor(int32_t w, int32_t h, int mode, const Changes& changes) {
  const testing::Values v = with(changes);
  return paintSettings(w, h, frameQuantities(w, h, v, modeTable()[std::size_t(mode)]));
}

TEST(Projection, CentreParticleLandsNearAQuarterOfTheWidth) {
  const PaintSettings s = paintSettingsFor(1920, 1080, 2, {});
  EXPECT_FLOAT_EQ(s.eyeCentre[0], 979.2f);
  EXPECT_FLOAT_EQ(s.eyeCentre[1], 940.8f);
  const Projection q = projectParticle(s, {0.0f, 0.0f, 0.0f, 64, 64, 64});
  EXPECT_EQ(q.rawDepth, 0.5f);
  EXPECT_EQ(q.column[0], 489);
  EXPECT_EQ(q.column[1], 470);
  EXPECT_EQ(q.row, 540);
}

TEST(Projection, AQuarterTurnAboutZ) {
  const PaintSettings s = paintSettingsFor(1920, 1080, 2, {{"Angle Z", 0.75f}});
  const Projection q = projectParticle(s, {100.0f, 0.0f, 0.0f, 64, 64, 64});
  EXPECT_NEAR(q.x3, 0.0f, 1e-4f);
  EXPECT_NEAR(q.y3, 100.0f, 1e-4f);
  EXPECT_EQ(q.z2, 0.0f);
  EXPECT_EQ(q.row, 640);
}

// Mode 0 at "Dot Scale" 0.91 and width 1920: D = 1164.8.
TEST(Projection, SizesWeightsAndColumnsByDepth) {
  const PaintSettings s = paintSettingsFor(1920, 1080, 0, {{"Mode", 0.0f}});
  EXPECT_FLOAT_EQ(s.dotSize, 1164.8f);
  struct Case {
    const char* name;
    Particle p;
    float depth;
    int size, weight;
    int64_t column0;
  };
  const Case cases[] = {
      // rawDepth 3152 / 2304: the size takes depth 1, the column the raw depth.
      {"nearer than the cloud", {0.0f, 0.0f, 2000.0f, 64, 64, 64}, 1.0f, 1164, 65536, 1339},
      {"at the front face", {0.0f, 0.0f, 1152.0f, 64, 64, 64}, 1.0f, 1164, 65536, 979},
      // A negative raw depth puts the column left of x3.
      {"behind the cloud", {800.0f, 0.0f, -3000.0f, 64, 64, 64}, 0.01f, 83, 25936, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Projection q = projectParticle(s, c.p);
    EXPECT_EQ(q.depth, c.depth);
    EXPECT_EQ(q.size, c.size);
    EXPECT_EQ(q.half, c.size >> 1);
    EXPECT_EQ(q.step, (1 << 24) / c.size);
    EXPECT_EQ(q.weight, c.weight);
    EXPECT_EQ(q.column[0], c.column0);
  }
}

TEST(Projection, TruncationSaturatesAtTheIntRange) {
  struct Case {
    float v;
    int64_t expected;
  };
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  for (const Case& c : {Case{1.9f, 1}, {-1.9f, -1}, {2147483520.0f, 2147483520}, {-2147483648.0f, kMin},
                        {2147483648.0f, kMax}, {3e9f, kMax}, {-3e9f, kMin}, {1e38f, kMax},
                        {std::numeric_limits<float>::infinity(), kMax}, {std::nanf(""), kMin}}) {
    EXPECT_EQ(truncateSaturated(c.v), c.expected) << c.v;
  }
}

// Positions are not bounded: a particle whose column or row passes the int
// range gets no dot instead of a wrapped one.
TEST(Projection, FarParticlesGetNoDot) {
  const PaintSettings s = paintSettingsFor(64, 48, 2, {});
  const uint8_t colour[3] = {1, 2, 3};
  for (Particle p : {Particle{3e9f, 0, 0, 64, 64, 64}, Particle{-3e9f, 0, 0, 64, 64, 64},
                     Particle{0, 3e9f, 0, 64, 64, 64}, Particle{0, -3e9f, 0, 64, 64, 64},
                     Particle{std::nanf(""), 0, 0, 64, 64, 64}, Particle{0, 0, 3e9f, 64, 64, 64}}) {
    Dot dots[2];
    EXPECT_EQ(placeDots(projectParticle(s, p), colour, 64, 48, dots), 0) << p.x << ", " << p.y << ", " << p.z;
  }
  Dot dots[2];
  EXPECT_EQ(placeDots(projectParticle(s, {0, 0, 0, 64, 64, 64}), colour, 64, 48, dots), 2);
}

// A projection by hand: size d (at least 10), its row and columns.
Projection projection(int32_t size, int64_t row, int64_t column0, int64_t column1, int32_t weight = 65536) {
  Projection q{};
  q.size = size;
  q.half = size >> 1;
  q.step = (1 << 24) / size;
  q.weight = weight;
  q.row = row;
  q.column[0] = column0;
  q.column[1] = column1;
  return q;
}

struct Stamped {
  std::vector<uint8_t> canvas[2], density[2];
  int32_t dots = 0;
};

// One particle painted by the band painter, in bands of `band` rows, over a
// canvas and density map filled with noise.
Stamped paintOne(const Projection& q, const uint8_t colour[3], int32_t w, int32_t h, int64_t band, bool reference) {
  Stamped s;
  std::mt19937 random(3);
  for (int e = 0; e < 2; ++e) {
    s.canvas[e].resize(std::size_t(w) * std::size_t(h) * 4);
    s.density[e].resize(std::size_t(w) * std::size_t(h));
    for (uint8_t& b : s.canvas[e]) b = uint8_t(random());
    for (uint8_t& b : s.density[e]) b = uint8_t(random() % 200);
  }
  if (reference) {
    for (int e = 0; e < 2; ++e) {
      reference::stampDot(q, q.column[e], colour, brushTable().texels.data(), w, h, s.canvas[e].data(),
                          s.density[e].data());
    }
    return s;
  }
  Dot dots[2];
  s.dots = placeDots(q, colour, w, h, dots);
  uint8_t* const canvas[2] = {s.canvas[0].data(), s.canvas[1].data()};
  uint8_t* const density[2] = {s.density[0].data(), s.density[1].data()};
  for (int64_t y = 0; y < h; y += band) {
    paintRows(dots, s.dots, brushTable(), y, std::min<int64_t>(h, y + band), w, canvas, density);
  }
  return s;
}

// Sizes below and above the brush's 256 texels, even and odd; squares inside
// the frame, cut by each edge and corner, larger than the frame, and just
// touching or just missing it.
TEST(SingleDots, BandPainterMatchesThePixelByPixelStamp) {
  constexpr int32_t W = 37, H = 23;
  const uint8_t colour[3] = {250, 3, 128};
  struct Place {
    int64_t row, column0, column1;
  };
  int painted = 0;
  for (int32_t size : {10, 11, 20, 57, 255, 256, 300, 701}) {
    const int64_t r = size >> 1;
    const Place places[] = {{11, 18, 5},       {2, 2, 34},         {0, -3, 36},         {22, 40, -1},
                            {-r + 1, 10, 10},  {H + r - 1, 10, 10}, {11, -r + 1, W + r - 1}, {11, -r, W + r},
                            {-r, 10, 10},      {H + r, 10, 10},    {-r + 1, -r + 1, W + r - 1}};
    for (const Place& p : places) {
      for (int64_t band : {1, 5, 16}) {
        SCOPED_TRACE(::testing::Message() << "size " << size << " at row " << p.row << ", columns " << p.column0
                                          << " and " << p.column1 << ", bands of " << band);
        const Projection q = projection(size, p.row, p.column0, p.column1, 25936 + size * 37);
        const Stamped fast = paintOne(q, colour, W, H, band, false), plain = paintOne(q, colour, W, H, band, true);
        for (int e = 0; e < 2; ++e) {
          EXPECT_TRUE(fast.canvas[e] == plain.canvas[e]) << "canvas of eye " << e + 1;
          EXPECT_TRUE(fast.density[e] == plain.density[e]) << "density of eye " << e + 1;
        }
        painted += fast.dots;
      }
    }
  }
  EXPECT_GT(painted, 100);
}

// The worked dots on a black canvas in white: a dot below 10 pixels is 10 x
// 10 with texel columns 0, 25, 51 .. 230; one of size 20 at column 2 starts
// at column -8, so column 0 shows texel column 102; b = 255 takes 0 to 254.
TEST(SingleDots, TexelColumnsOfWorkedDots) {
  const uint8_t white[3] = {255, 255, 255};
  const auto texel = [](int row, int column) { return int(brushTable().texels[std::size_t(row * 256 + column)]); };
  struct Case {
    int32_t size;
    int64_t column;
    std::vector<int> columns;  // texel columns of frame columns 0, 1, ...
  };
  for (const Case& c : {Case{10, 5, {0, 25, 51, 76, 102, 127, 153, 179, 204, 230}},
                        Case{11, 5, {0, 23, 46, 69, 93, 116, 139, 162, 186, 209}},
                        Case{20, 2, {102, 115, 127, 140, 153, 166, 179, 191, 204, 217, 230, 243}}}) {
    SCOPED_TRACE(c.size);
    const int32_t w = 16, h = 24, row = 12;
    const Projection q = projection(c.size, row, c.column, -100);
    Dot dots[2];
    ASSERT_EQ(placeDots(q, white, w, h, dots), 1);
    std::vector<uint8_t> canvas(std::size_t(w * h * 4), 0), density(std::size_t(w * h), 0);
    uint8_t* const canvases[2] = {canvas.data(), canvas.data()};
    uint8_t* const densities[2] = {density.data(), density.data()};
    paintRows(dots, 1, brushTable(), 0, h, w, canvases, densities);
    const int top = row - (c.size >> 1);
    const int texelRow = int((int64_t(row - top) * q.step) >> 16);  // the centre row of the dot
    for (int x = 0; x < w; ++x) {
      const int expected = x < int(c.columns.size()) ? (255 * texel(texelRow, c.columns[std::size_t(x)])) >> 8 : 0;
      EXPECT_EQ(canvas[std::size_t((row * w + x) * 4)], expected) << "column " << x;
      EXPECT_EQ(canvas[std::size_t((row * w + x) * 4 + 3)], 0) << "alpha untouched";
    }
    // The first row of an uncut dot reads texel row 0, outside the disc.
    for (int x = 0; x < w; ++x) EXPECT_EQ(canvas[std::size_t((top * w + x) * 4)], 0) << x;
  }
}

TEST(SingleDots, PlateauBlendsAndDensities) {
  struct Case {
    uint8_t canvas, colour;
    int32_t weight;
    uint8_t density;
    int expectedColour, expectedDensity;
  };
  for (const Case& c : {Case{0, 255, 65536, 0, 254, 255}, Case{255, 0, 65536, 10, 0, 255},
                        Case{0, 255, 25936, 0, 254, 100}, Case{7, 7, 25936, 200, 7, 255},
                        Case{7, 7, 25936, 154, 7, 254}}) {
    SCOPED_TRACE(::testing::Message() << int(c.canvas) << " toward " << int(c.colour) << ", weight " << c.weight);
    const uint8_t colour[3] = {c.colour, c.colour, c.colour};
    const Projection q = projection(64, 8, 8, -100, c.weight);
    Dot dots[2];
    ASSERT_EQ(placeDots(q, colour, 16, 16, dots), 1);
    std::vector<uint8_t> canvas(16 * 16 * 4, c.canvas), density(16 * 16, c.density);
    uint8_t* const canvases[2] = {canvas.data(), canvas.data()};
    uint8_t* const densities[2] = {density.data(), density.data()};
    paintRows(dots, 1, brushTable(), 0, 16, 16, canvases, densities);
    EXPECT_EQ(canvas[(8 * 16 + 8) * 4], c.expectedColour);  // the centre texel is 255
    EXPECT_EQ(canvas[(8 * 16 + 8) * 4 + 3], c.canvas);
    EXPECT_EQ(density[8 * 16 + 8], c.expectedDensity);
  }
}

}  // namespace
}  // namespace painterly
