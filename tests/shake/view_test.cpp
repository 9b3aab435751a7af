// The corner fit and the map it gives: worked factors, the unshaken view,
// and the fit's promise that the view never shows an edge.

#include <gtest/gtest.h>

#include <cmath>

#include "effects/shake/frame.h"
#include "tests/shake/support.h"

namespace shake::testing {
namespace {

TEST(CornerFit, TheFactorThatBringsTheCornerOntoTheFrame) {
  struct Case {
    float px, py;
    float f;
  };
  // Frame 200 x 100, centre (100, 50).
  const Case cases[] = {{-100.0f, 50.0f, 0.5f},  {250.0f, 50.0f, 100.0f / 150.0f}, {100.0f, -50.0f, 0.5f},
                        {100.0f, 150.0f, 0.5f},  {-100.0f, 75.0f, 0.5f},           {-100.0f, -150.0f, 0.25f},
                        {0.0f, 0.0f, 1.0f},      {200.0f, 100.0f, 1.0f},           {37.0f, 81.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "corner (" << c.px << ", " << c.py << ")");
    const float f = fitCornerScale(200.0f, 100.0f, c.px, c.py, 100.0f, 50.0f);
    EXPECT_FLOAT_EQ(f, c.f);
    const float x = 100.0f + (c.px - 100.0f) * f, y = 50.0f + (c.py - 50.0f) * f;
    EXPECT_TRUE(x >= -1e-4f && x <= 200.0001f && y >= -1e-4f && y <= 100.0001f) << x << ", " << y;
  }
}

// No shake, no amplitudes: the view is the frame, no fit, one input pixel per
// output pixel.
TEST(ShakeMap, TheUnshakenViewIsTheFrame) {
  const ShakeValues still{0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f};
  for (auto [w, h] : {std::pair{1, 1}, {15, 7}, {200, 120}, {1920, 1080}, {4097, 5}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    for (float position : {0.0f, 0.3f, 1.0f}) {
      const MotionChannel c{1.0f, 1.0f, position, 0.0f};
      const ShakeMap m = shakeMap(still, {c, c, c}, {0, 0}, w, h);
      EXPECT_EQ(m.dux, 65536);
      EXPECT_EQ(m.dvx, 0);
      EXPECT_EQ(m.duy, 0);
      EXPECT_EQ(m.dvy, 65536);
      EXPECT_EQ(m.startU, int64_t{12} * w * 65536);
      EXPECT_EQ(m.startV, int64_t{12} * h * 65536);
    }
  }
}

// 500 frames of the strongest shake: each output pixel's source position,
// biased by 12 w and 12 h, lies inside the frame (from 12 w to 13 w - 1, from
// 12 h to 13 h - 1): no pixel needs wrapping and no edge shows.
// Without rotation the fitted view's top or left edge lies along the frame's,
// where the fit's rounding would otherwise leave a whole row or column a hair
// outside.
TEST(ShakeMap, FiveHundredFramesOfFullShakeStayInsideTheFrame) {
  const Changes full = {{"Shake Amount", 1.0f}, {"Jump Amount", 1.0f}, {"Time Step", 1.0f}, {"Interval Min", 0.0f},
                        {"Interval Max", 0.2f}, {"Eye1 Rotation", 1.0f}, {"Eye1 sideways", 1.0f},
                        {"Eye1 UpDown", 1.0f}};
  for (float rotation : {1.0f, 0.0f})
  for (auto [w, h] : {std::pair{200, 120}, {15, 7}, {1, 1}, {64, 480}, {1920, 1080}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h << ", Eye1 Rotation " << rotation);
    const Values v = with({{"Eye1 Rotation", rotation}}, with(full));
    MotionChannels channels{kRestingChannel, kRestingChannel, kRestingChannel};
    CountingDraws draws;
    int fitted = 0;
    for (int frame = 0; frame < 500; ++frame) {
      const ShakeMap m = moveOneFrame(channels, v, w, h, 4, RandomDraw(draws)).map;
      fitted += m.dux != 65536 || m.dvy != 65536 ? 1 : 0;
      // The positions are affine in x and y: the extremes are at the corner pixels.
      for (int64_t y : {int64_t{0}, int64_t{h} - 1}) {
        for (int64_t x : {int64_t{0}, int64_t{w} - 1}) {
          const int64_t u = (m.startU + x * m.dux + y * m.duy) >> 16, vv = (m.startV + x * m.dvx + y * m.dvy) >> 16;
          ASSERT_GE(u, 12 * int64_t{w}) << "frame " << frame << " pixel (" << x << ", " << y << ")";
          ASSERT_LT(u, 13 * int64_t{w}) << "frame " << frame << " pixel (" << x << ", " << y << ")";
          ASSERT_GE(vv, 12 * int64_t{h}) << "frame " << frame << " pixel (" << x << ", " << y << ")";
          ASSERT_LT(vv, 13 * int64_t{h}) << "frame " << frame << " pixel (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_GT(fitted, 400) << "frames with a turned or zoomed view";
  }
}

}  // namespace
}  // namespace shake::testing
