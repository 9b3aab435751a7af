// The bubbles' life: the frame quantities, the lens budget with its worked
// examples and band edges, the seeding's draws in their order, and one step
// of motion worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/bubbles/motion.h"
#include "tests/bubbles/support.h"

namespace bubbles {
namespace {

using testing::ScriptedDraws;

TEST(FrameQuantities, FromTheFrameSize) {
  struct Case {
    int32_t w, h;
    float scale;
    int64_t range;
    float half;
    int64_t halfInt;
    float unit;
  };
  const Case cases[] = {
      {1920, 1080, 2304.0f, 2304, 1152.0f, 1152, 3000.0f / 672.0f},
      {1080, 1920, 2304.0f, 2304, 1152.0f, 1152, 3000.0f / 672.0f},
      {1001, 7, 1.2f * 1001.0f, 1201, 0.5f * (1.2f * 1001.0f), 600, 1008.0f / 672.0f},
      {1, 1, 1.2f, 1, 0.6f, 0, 2.0f / 672.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const FrameQuantities q = frameQuantities(c.w, c.h);
    EXPECT_EQ(q.scale, c.scale);
    EXPECT_EQ(q.range, c.range);
    EXPECT_EQ(q.half, c.half);
    EXPECT_EQ(q.halfInt, c.halfInt);
    EXPECT_EQ(q.unit, c.unit);
  }
  // The float nearest 1200.6 halves to 600.6, not to the integer 600.
  EXPECT_NE(frameQuantities(1001, 7).half, 600.0f);
}

TEST(LensBudget, WorkedExamplesAndBandEdges) {
  const auto above = [](float v) { return std::nextafter(v, 2.0f); };
  struct Case {
    const char* name;
    int32_t width;
    float dotScale, numLenses;
    int32_t count;
  };
  const Case cases[] = {
      {"the defaults: q 51.2, limit 51, wanted 19", 1920, 0.37f, 0.5f, 19},
      {"all lenses of the band: wanted 37", 1920, 0.37f, 1.0f, 37},
      {"large dots: q 10.24, wanted 1", 1920, 0.9f, 0.5f, 1},
      {"no band: wanted 1126, limit 1024", 1920, 0.0f, 1.0f, 1024},
      {"narrower: q 1536, held at the capacity", 1280, 0.0f, 1.0f, 1024},
      {"4K defaults", 3840, 0.37f, 0.5f, 9},
      {"Num Lenses 0 still draws one", 1920, 0.37f, 0.0f, 1},
      {"0.8 itself falls in the band below: q / 70", 1920, 0.8f, 1.0f, 5},
      {"above 0.8: q / 100", 1920, above(0.8f), 1.0f, 3},
      {"0.65 itself: q / 20", 1920, 0.65f, 1.0f, 23},
      {"above 0.65: q / 70", 1920, above(0.65f), 1.0f, 7},
      {"0.2 itself: q / 2", 1920, 0.2f, 1.0f, 460},
      {"above 0.2: q / 20", 1920, above(0.2f), 1.0f, 46},
      {"0.05 itself: q unchanged", 1920, 0.05f, 0.5f, 538},
      {"above 0.05: q / 2", 1920, above(0.05f), 0.5f, 269},
      {"a limit of 0 is not raised: q 0.49, wanted 1", 40000, 0.9f, 0.0f, 0},
      {"wanted below 1 is raised: wanted 0.9", 40000, 0.9f, 1.0f, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lensBudget(c.width, c.dotScale, c.numLenses, kMaxLenses), c.count) << c.name;
  }
  EXPECT_EQ(lensBudget(1920, 0.0f, 1.0f, 100), 100);
}

// Bubble i takes draws 6i + 1 .. 6i + 6, position then velocity; the
// attractors the 24 after all 1024 bubbles. At 1001 pixels half is 600.6
// and its truncation 600: the bubbles subtract 600, the attractors 600.6.
TEST(Seeding, DrawsInOrder) {
  const FrameQuantities q = frameQuantities(1001, 7);
  Cloud cloud;
  cloud.lensesInUse = 3;  // all 1024 are seeded whatever the count in use
  ScriptedDraws draws{7};
  seedBubbles(cloud, q, RandomDraw(draws));
  EXPECT_EQ(draws.count, 6168);
  EXPECT_TRUE(cloud.bubblesSeeded);
  const auto draw = [](int64_t n) { return int64_t((n * 7) % 32768); };
  for (int i : {0, 1, 511, 1023}) {
    SCOPED_TRACE(i);
    const int64_t n = 6 * i;
    const Bubble& b = cloud.bubbles[std::size_t(i)];
    EXPECT_EQ(b.x, float(draw(n + 1) % 1201) - 600.0f);
    EXPECT_EQ(b.y, float(draw(n + 2) % 1201) - 600.0f);
    EXPECT_EQ(b.z, float(draw(n + 3) % 1201) - 600.0f);
    EXPECT_EQ(b.w, 1.0f);
    const BubbleVelocity& v = cloud.bubbleVelocities[std::size_t(i)];
    EXPECT_EQ(v.x, float(draw(n + 4) % 1201 - 600) / q.scale);
    EXPECT_EQ(v.y, float(draw(n + 5) % 1201 - 600) / q.scale);
    EXPECT_EQ(v.z, float(draw(n + 6) % 1201 - 600) / q.scale);
  }
  // Bubble 0 and attractor 0 by hand: draws 7, 14, ..., 42, and 6145 x 7 =
  // 43015, which is 10247 modulo 32768 and 639 modulo 1201.
  EXPECT_EQ(cloud.bubbles[0].x, -593.0f);
  EXPECT_EQ(cloud.bubbleVelocities[0].x, -572.0f / q.scale);
  EXPECT_EQ(cloud.attractors[0].x, 639.0f - q.half);
  for (int a = 0; a < kAttractors; ++a) {
    const int64_t n = 6144 + 3 * a;
    EXPECT_EQ(cloud.attractors[std::size_t(a)].x, float(draw(n + 1) % 1201) - q.half) << a;
    EXPECT_EQ(cloud.attractors[std::size_t(a)].y, float(draw(n + 2) % 1201) - q.half) << a;
    EXPECT_EQ(cloud.attractors[std::size_t(a)].z, float(draw(n + 3) % 1201) - q.half) << a;
  }
}

TEST(Seeding, ValuesStayInTheirRanges) {
  const FrameQuantities q = frameQuantities(1001, 7);  // range 1201, half 600.6
  Cloud cloud;
  testing::CountingDraws draws;
  seedBubbles(cloud, q, RandomDraw(draws));
  EXPECT_EQ(draws.count(), 6168);
  for (const Bubble& b : cloud.bubbles) {
    for (float c : {b.x, b.y, b.z}) ASSERT_TRUE(c >= -600.0f && c <= 600.0f) << c;
  }
  for (const BubbleVelocity& v : cloud.bubbleVelocities) {
    for (float c : {v.x, v.y, v.z}) ASSERT_TRUE(c >= -0.5f && c < 0.5f) << c;
  }
  for (const Attractor& a : cloud.attractors) {
    for (float c : {a.x, a.y, a.z}) ASSERT_TRUE(c >= -600.6f && c <= 599.5f) << c;
  }
}

TEST(Motion, SettingsFromTheFrame) {
  const MotionSettings m = motionSettings(1920, frameQuantities(1920, 1080), 0.15f);
  EXPECT_EQ(m.pull, -375.0f);  // (-150 x 5) x (0.1 x 5)
  EXPECT_EQ(m.maxSpeed, 20.0f);
  EXPECT_EQ(m.lower, -1184.0f);
  EXPECT_EQ(m.upper, 1184.0f);
  EXPECT_NEAR(m.step, 3000.0 / 672.0 * 32.0 * 0.15, 1e-4);  // about 21.43
}

// One bubble at x0 with velocity vx along x; attractor 0 at ax on the x axis,
// the other seven on the bubble, where they pull nothing. Pull -375 (1920
// wide), speed limit 20, bounds +-1184, step 0.5.
TEST(Motion, OneStep) {
  struct Case {
    const char* name;
    float x0, vx, ax;
    float vx1, x1;  // after the step
  };
  const Case cases[] = {
      {"from 2 away: 375 x 2 / 8 = 93.75, halved once to 46.875", 0.0f, 0.0f, 2.0f, 46.875f, 23.4375f},
      {"on every attractor: no pull", 5.0f, 3.0f, 5.0f, 3.0f, 6.5f},
      {"closer than 1: pulled as from 1, 187.5 halved once to 93.75", 0.0f, 0.0f, 0.5f, 93.75f, 46.875f},
      {"pulled the other way", 0.0f, 0.0f, -2.0f, -46.875f, -23.4375f},
      {"at the speed limit: kept", 0.0f, 20.0f, 0.0f, 20.0f, 10.0f},
      {"three times the limit: halved once, still above it", 0.0f, 60.0f, 0.0f, 30.0f, 15.0f},
      {"three times the limit backwards", 0.0f, -60.0f, 0.0f, -30.0f, -15.0f},
      {"crossing the upper bound: reversed, the crossed position kept", 1183.0f, 4.0f, 1183.0f, -4.0f, 1185.0f},
      {"crossing the lower bound", -1183.5f, -2.0f, -1183.5f, 2.0f, -1184.5f},
      {"reaching the bound exactly: not reversed", 1182.0f, 4.0f, 1182.0f, 4.0f, 1184.0f},
  };
  const MotionSettings m{-375.0f, 20.0f, -1184.0f, 1184.0f, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cloud cloud;
    cloud.lensesInUse = 1;
    cloud.bubbles[0] = {c.x0, 0.0f, 0.0f, 1.0f};
    cloud.bubbleVelocities[0] = {c.vx, 0.0f, 0.0f};
    for (Attractor& a : cloud.attractors) a = {c.x0, 0.0f, 0.0f};
    cloud.attractors[0] = {c.ax, 0.0f, 0.0f};
    moveBubbles(cloud, m);
    EXPECT_EQ(cloud.bubbleVelocities[0].x, c.vx1);
    EXPECT_EQ(cloud.bubbles[0].x, c.x1);
    EXPECT_EQ(cloud.bubbles[0].y, 0.0f);
    EXPECT_EQ(cloud.bubbles[0].z, 0.0f);
    EXPECT_EQ(cloud.bubbleVelocities[0].y, 0.0f);
    EXPECT_EQ(cloud.bubbles[0].w, 1.0f);
  }
}

// The eight pulls add in attractor order, each (A - p) k / m^3.
TEST(Motion, PullsOfTheEightAttractorsAdd) {
  Cloud cloud;
  cloud.lensesInUse = 1;
  cloud.bubbles[0] = {0.0f, 0.0f, 0.0f, 1.0f};
  cloud.bubbleVelocities[0] = {0.0f, 0.0f, 0.0f};
  // Distances 2, 4, 2, 1 and four on the bubble: pulls 93.75, -23.4375 along
  // x, 93.75 along y, 375 x 1 along z.
  cloud.attractors = {Attractor{2, 0, 0}, {-4, 0, 0}, {0, 2, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  moveBubbles(cloud, {-375.0f, 1000.0f, -1184.0f, 1184.0f, 1.0f});
  EXPECT_EQ(cloud.bubbleVelocities[0].x, 93.75f - 23.4375f);
  EXPECT_EQ(cloud.bubbleVelocities[0].y, 93.75f);
  EXPECT_EQ(cloud.bubbleVelocities[0].z, 375.0f);
  EXPECT_EQ(cloud.bubbles[0].x, 70.3125f);

  // Each pull is (A - p) k, then divided by m^3 = (m m) m: from (3, 2, 0)
  // the other order, (A - p) (k / m^3), is one unit in the last place off.
  cloud.bubbles[0] = {0.0f, 0.0f, 0.0f, 1.0f};
  cloud.bubbleVelocities[0] = {0.0f, 0.0f, 0.0f};
  cloud.attractors.fill(Attractor{0, 0, 0});
  cloud.attractors[5] = {3, 2, 0};
  moveBubbles(cloud, {-375.0f, 1000.0f, -1184.0f, 1184.0f, 1.0f});
  const float m = std::sqrt(13.0f);
  EXPECT_EQ(cloud.bubbleVelocities[0].x, -((3.0f * -375.0f) / (m * m * m)));
  EXPECT_NE(cloud.bubbleVelocities[0].x, -(3.0f * (-375.0f / (m * m * m))));
  EXPECT_EQ(cloud.bubbleVelocities[0].y, -((2.0f * -375.0f) / (m * m * m)));
}

// Bubbles at and above the count in use neither move nor are read; raising
// the count again resumes them where they stopped.
TEST(Motion, BubblesAboveTheCountAreFrozen) {
  const FrameQuantities q = frameQuantities(384, 216);
  Cloud cloud;
  testing::CountingDraws draws;
  seedBubbles(cloud, q, RandomDraw(draws));
  const Cloud seeded = cloud;
  const MotionSettings m = motionSettings(384, q, 0.5f);
  cloud.lensesInUse = 10;
  moveBubbles(cloud, m);
  for (int i = 0; i < kMaxLenses; ++i) {
    const auto& b = cloud.bubbles[std::size_t(i)];
    const auto& s = seeded.bubbles[std::size_t(i)];
    const bool moved = b.x != s.x || b.y != s.y || b.z != s.z;
    ASSERT_EQ(moved, i < 10) << i;
    if (i >= 10) {
      ASSERT_EQ(cloud.bubbleVelocities[std::size_t(i)].x, seeded.bubbleVelocities[std::size_t(i)].x);
    }
  }
  Cloud fresh = seeded;
  fresh.lensesInUse = kMaxLenses;
  moveBubbles(fresh, m);
  cloud.lensesInUse = kMaxLenses;
  moveBubbles(cloud, m);
  EXPECT_EQ(cloud.bubbles[500].x, fresh.bubbles[500].x);
  EXPECT_EQ(cloud.bubbleVelocities[500].z, fresh.bubbleVelocities[500].z);
}

}  // namespace
}  // namespace bubbles
