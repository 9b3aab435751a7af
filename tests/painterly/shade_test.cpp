// The final shading: the mode's substitutions, the grain, the alpha rules,
// and what each eye reads.

#include <gtest/gtest.h>

#include <vector>

#include "effects/painterly/shade.h"
#include "tests/painterly/support.h"

namespace painterly {
namespace {

constexpr ShadeSettings kMode0{0, 1, 0, 12, 50, 20, 0};   // also mode 4
constexpr ShadeSettings kMode2{0, 1, 0, 0, 30, 5, 10};
constexpr ShadeSettings kOther{0, 1, 0, 0, 0, 0, 0};

ShadeSettings withNoise(ShadeSettings s, int32_t level) {
  s.noiseLevel = level;
  return s;
}

TEST(ShadeFactor, SubstitutionsGrainAndLimits) {
  struct Case {
    const char* name;
    ShadeSettings s;
    int32_t density;
    uint8_t noise;
    int32_t factor;
  };
  const Case cases[] = {
      {"mode 0: below 12 becomes 50", kMode0, 11, 0, 50},
      {"mode 0: 0 becomes 50", kMode0, 0, 0, 50},
      {"mode 0: 12 to 19 become 0", kMode0, 15, 0, 0},
      {"mode 0: 20 stays", kMode0, 20, 0, 20},
      {"mode 2: 4 becomes 10", kMode2, 4, 0, 10},
      {"mode 2: 5 stays", kMode2, 5, 0, 5},
      {"others: only the limits", kOther, 0, 0, 0},
      {"255 stays", kOther, 255, 0, 255},
      // Grain at level 128 runs from -64 (noise 0) to +63 (noise 255), before the substitutions.
      {"grain carries 80 down into 12 .. 19", withNoise(kMode0, 128), 80, 0, 0},
      {"grain lifts 10 to 73", withNoise(kMode0, 128), 10, 255, 73},
      {"below 0 becomes 30 in mode 2", withNoise(kMode2, 128), 3, 0, 30},
      {"below 0 becomes 50 in mode 0", withNoise(kMode0, 128), 3, 0, 50},
      {"below 0 becomes 0 elsewhere", withNoise(kOther, 128), 3, 0, 0},
      {"above 254 becomes 255", withNoise(kOther, 128), 250, 255, 255},
      {"level 1 adds nothing", withNoise(kOther, 1), 77, 255, 77},
      {"level 3: (200 x 3 >> 8) - 1", withNoise(kOther, 3), 77, 200, 78},
  };
  for (const Case& c : cases) EXPECT_EQ(shadeFactor(c.s, c.density, c.noise), c.factor) << c.name;
}

// Two eyes of four pixels: densities, results and inputs of their own, one
// noise window.
struct ShadeFrame {
  explicit ShadeFrame(int32_t bpp) : bpp(bpp) {
    for (int e = 0; e < 2; ++e) {
      density[e] = e == 0 ? std::vector<uint8_t>{0, 11, 15, 255} : std::vector<uint8_t>{255, 20, 11, 100};
      result[e].resize(4 * std::size_t(bpp));
      input[e].resize(4 * std::size_t(bpp));
      output[e].assign(4 * std::size_t(bpp), 0x5A);
      for (std::size_t i = 0; i < result[e].size(); ++i) {
        result[e][i] = uint8_t(e == 0 ? 255 : 200 + i);
        input[e][i] = uint8_t(60 + 40 * e + i);
      }
    }
    noise = {0, 128, 255, 64};
  }
  void run(const ShadeSettings& s) {
    const ShadeImages im{{density[0].data(), density[1].data()},
                         {result[0].data(), result[1].data()},
                         {input[0].data(), input[1].data()},
                         {output[0].data(), output[1].data()},
                         noise.data()};
    shadePixels(s, bpp, im, 0, 4);
  }
  int32_t bpp;
  std::vector<uint8_t> density[2], result[2], input[2], output[2], noise;
};

TEST(ShadePixels, ColourBytesAndTheThreeAlphaRules) {
  for (int32_t bpp : {3, 4}) {
    for (int32_t alphaMode : {0, 1, 2}) {
      for (int32_t level : {0, 128}) {
        SCOPED_TRACE(::testing::Message() << bpp << " bytes, alpha mode " << alphaMode << ", noise level " << level);
        ShadeSettings s = withNoise(kMode0, level);
        s.noiseAlphaMode = alphaMode;
        ShadeFrame f(bpp);
        f.run(s);
        for (int e = 0; e < 2; ++e) {
          for (std::size_t i = 0; i < 4; ++i) {
            // Both eyes take the same noise byte at a pixel.
            const int32_t m = shadeFactor(s, f.density[e][i], f.noise[i]);
            const uint8_t* r = &f.result[e][i * std::size_t(bpp)];
            const uint8_t* o = &f.output[e][i * std::size_t(bpp)];
            for (int k = 0; k < 3; ++k) ASSERT_EQ(o[k], (m * r[k]) >> 8) << "eye " << e + 1 << " pixel " << i;
            if (bpp == 3) continue;
            const int alpha = alphaMode == 2 ? f.input[e][i * 4 + 3] : alphaMode == 1 ? (m * r[3]) >> 8 : 255;
            ASSERT_EQ(o[3], alpha) << "eye " << e + 1 << " pixel " << i;
          }
        }
      }
    }
  }
}

// The worked ends: density 255 over 255 gives 254; a density map of zeros in
// mode 0 shades with 50, so 255 shows as 49; mode 0's 15 turns a pixel black.
TEST(ShadePixels, WorkedValues) {
  ShadeFrame f(4);
  f.run(kMode0);
  EXPECT_EQ(f.output[0][0], 49);          // density 0 -> 50: (50 x 255) >> 8
  EXPECT_EQ(f.output[0][1 * 4], 49);      // density 11 -> 50
  EXPECT_EQ(f.output[0][2 * 4], 0);       // density 15 -> 0
  EXPECT_EQ(f.output[0][2 * 4 + 3], 0);   // shaded alpha of a black pixel
  EXPECT_EQ(f.output[0][3 * 4], 254);     // density 255
}

TEST(ShadePixels, OtherPixelSizesWriteNothing) {
  ShadeFrame f(4);
  const std::vector<uint8_t> before = f.output[0];
  f.bpp = 2;
  f.run(kMode0);
  EXPECT_EQ(f.output[0], before);
}

}  // namespace
}  // namespace painterly
