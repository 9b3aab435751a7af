// The shake's draws and its motion channels: the worked values of a frame's
// shake, the channel update step by step, and the order and number of draws.

#include <gtest/gtest.h>

#include <cmath>

#include "effects/shake/frame.h"
#include "tests/shake/support.h"

namespace shake::testing {
namespace {

TEST(ShakeValues, FromTheFirstDrawOfTheFrame) {
  struct Case {
    const char* what;
    float amount;
    int draw;
    float e, d, zoom;
  };
  const Case cases[] = {{"no shake, still drawn", 0.0f, 32767, 0.0f, 0.5f, 1.0f},
                        {"full shake, draw of 1", 1.0f, 32767, 0.2f, 0.3f, 0.8f},
                        {"full shake, draw of 0", 1.0f, 0, 0.0f, 0.5f, 1.0f},
                        {"half shake, draw of 1", 0.5f, 32767, 0.1f, 0.4f, 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDraws draws({c.draw});
    const Values v = with({{"Shake Amount", c.amount}, {"Eye1 Rotation", 0.5f}, {"Eye1 sideways", 0.5f},
                           {"Eye1 UpDown", 0.5f}});
    const ShakeValues s = drawShakeValues(v, RandomDraw(draws));
    EXPECT_EQ(draws.count(), 1u);
    EXPECT_FLOAT_EQ(s.e, c.e);
    EXPECT_FLOAT_EQ(s.d, c.d);
    EXPECT_FLOAT_EQ(s.zoom, c.zoom);
    EXPECT_FLOAT_EQ(s.rotationAmplitude, 0.8f * c.d * c.d * 0.5f);
    EXPECT_FLOAT_EQ(s.sidewaysAmplitude, c.d * 0.5f);
    EXPECT_FLOAT_EQ(s.upDownAmplitude, 2.0f * c.d * c.d * 0.5f);
  }
  // The worked case: 0.072 x "Eye1 Rotation" at full shake and a draw of 1.
  ScriptedDraws draws({32767});
  EXPECT_FLOAT_EQ(drawShakeValues(with({{"Shake Amount", 1.0f}, {"Eye1 Rotation", 1.0f}}), RandomDraw(draws))
                      .rotationAmplitude,
                  0.072f);
}

TEST(ChannelSteps, StepAndIntervalBounds) {
  struct Case {
    const char* what;
    Changes changes;
    float step, shortest, longest;
  };
  const Case cases[] = {
      {"defaults", {}, 0.45f, 6.0f, 15.0f},
      {"Time Step 0 still moves", {{"Time Step", 0.0f}}, 0.0001f, 6.0f, 15.0f},
      {"a tiny step is kept", {{"Time Step", 1e-9f}}, 3e-9f, 6.0f, 15.0f},
      {"Interval Max below Interval Min", {{"Interval Min", 0.5f}, {"Interval Max", 0.1f}}, 0.45f, 10.0f, 10.0f},
      {"both intervals 0", {{"Interval Min", 0.0f}, {"Interval Max", 0.0f}}, 0.45f, 0.0f, 0.001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChannelSteps s = channelSteps(with(c.changes));
    EXPECT_FLOAT_EQ(s.step, c.step);
    EXPECT_FLOAT_EQ(s.shortest, c.shortest);
    EXPECT_FLOAT_EQ(s.longest, c.longest);
  }
}

TEST(MotionChannel, OneFrameOfTheUpdate) {
  const ChannelSteps steps{0.45f, 6.0f, 15.0f};
  constexpr int kOne = 32767;
  struct Case {
    const char* what;
    MotionChannel before;
    float jump;
    std::vector<int> draws;
    std::size_t drawsMade;
    MotionChannel after;
  };
  const Case cases[] = {
      {"a quiet frame drifts", {1.0f, 5.0f, 0.4f, 0.1f}, 0.2f, {kOne}, 0, {1.0f, 4.55f, 0.5f, 0.1f}},
      {"carried to 1.3, held at 1 and turned", {1.0f, 5.0f, 0.9f, 0.4f}, 0.2f, {kOne}, 0, {-1.0f, 4.55f, 1.0f, 0.4f}},
      {"carried to -0.2, held at 0 and turned", {-1.0f, 5.0f, 0.1f, 0.3f}, 0.2f, {kOne}, 0, {1.0f, 4.55f, 0.0f, 0.3f}},
      // r1 = 1 with "Jump Amount" 1 mirrors about 0.5; r2 = 1 the longest
      // interval; r3 = 1 reverses; r4 = 1 drifts half the range over it.
      {"mirrored jump", {1.0f, 0.2f, 0.2f, 0.0f}, 1.0f, {kOne}, 4, {-1.0f, 15.0f, 0.8f, 0.015f}},
      {"Jump Amount 0 keeps the position", {1.0f, 0.2f, 0.7f, 0.0f}, 0.0f, {kOne}, 4, {-1.0f, 15.0f, 0.7f, 0.015f}},
      // 9830 / 32767 is just below 0.3: no reversal, the shortest interval.
      {"no reversal at 0.3 or below", {1.0f, 0.2f, 0.7f, 0.0f}, 0.0f, {0, 0, 9830, kOne}, 4,
       {1.0f, 6.0f, 0.7f, 0.0375f}},
      {"reversal just above 0.3", {-1.0f, 0.2f, 0.7f, 0.0f}, 0.0f, {0, 0, 9831, 0}, 4, {1.0f, 6.0f, 0.7f, 0.0f}},
      // A new instance: each channel jumps from 0 to "Jump Amount" x r1.
      {"from rest", kRestingChannel, 0.2f, {kOne, 0, 0, 0}, 4, {1.0f, 6.0f, 0.2f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionChannel m = c.before;
    ScriptedDraws draws(c.draws);
    advanceMotionChannel(m, steps, c.jump, RandomDraw(draws));
    EXPECT_EQ(draws.count(), c.drawsMade);
    EXPECT_EQ(m.direction, c.after.direction);
    EXPECT_FLOAT_EQ(m.countdown, c.after.countdown);
    EXPECT_FLOAT_EQ(m.position, c.after.position);
    EXPECT_FLOAT_EQ(m.speed, c.after.speed);
  }
}

// "Interval Min" 0 and an interval draw of 0 give a countdown of 0: the
// channel takes speed 0 instead of r4 x (step / 0), whose NaN (r4 = 0) would
// pass every bound for the rest of the instance's life.
TEST(MotionChannel, AnIntervalDrawnAsZeroLeavesAFiniteSpeed) {
  const ChannelSteps zeroShortest = channelSteps(with({{"Interval Min", 0.0f}}));
  for (int r4 : {0, 16384, 32767}) {
    SCOPED_TRACE(::testing::Message() << "r4 " << r4);
    MotionChannel m{1.0f, 0.1f, 0.6f, 0.05f};
    ScriptedDraws draws({16384, 0, 0, r4});
    advanceMotionChannel(m, zeroShortest, 0.2f, RandomDraw(draws));
    EXPECT_EQ(m.countdown, 0.0f);
    EXPECT_EQ(m.speed, 0.0f);
    EXPECT_TRUE(m.position >= 0.0f && m.position <= 1.0f) << m.position;
  }
  // Every draw 0, frame after frame: the positions stay finite and in range,
  // and so does the map made from them.
  MotionChannels channels{kRestingChannel, kRestingChannel, kRestingChannel};
  ScriptedDraws zeros({0});
  const Values v = with({{"Interval Min", 0.0f}, {"Shake Amount", 1.0f}});
  for (int frame = 0; frame < 50; ++frame) {
    const FrameMotion f = moveOneFrame(channels, v, 64, 48, 4, RandomDraw(zeros));
    for (const MotionChannel* c : {&channels.rotation, &channels.sideways, &channels.upDown}) {
      ASSERT_TRUE(std::isfinite(c->position) && c->position >= 0.0f && c->position <= 1.0f) << "frame " << frame;
      ASSERT_TRUE(std::isfinite(c->speed)) << "frame " << frame;
    }
    EXPECT_GE(f.map.startU, int64_t{12 * 64} << 16);
    EXPECT_LE(f.map.startU, int64_t{13 * 64} << 16);
  }
}

// The draws of a frame in their order: the shake, four for each channel
// whose interval ends (rotation, sideways, up-down), then the jitter.
TEST(FrameDraws, CountAndOrder) {
  struct Case {
    const char* what;
    Changes changes;
    std::vector<int64_t> perFrame;
  };
  const Case cases[] = {
      // At the defaults an interval lasts at least 6 / 0.45 frames.
      {"defaults: all channels start, then quiet frames", {}, {15, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {"both intervals 0: every frame starts all three", {{"Interval Min", 0.0f}, {"Interval Max", 0.0f}},
       {15, 15, 15, 15, 15, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MotionChannels channels{kRestingChannel, kRestingChannel, kRestingChannel};
    CountingDraws draws;
    for (std::size_t frame = 0; frame < c.perFrame.size(); ++frame) {
      const int64_t before = draws.count();
      moveOneFrame(channels, with(c.changes), 32, 16, 4, RandomDraw(draws));
      EXPECT_EQ(draws.count() - before, c.perFrame[frame]) << "frame " << frame;
    }
  }

  // Only the sideways channel's interval ends: the shake draw, its four, the
  // jitter's two. The draws of 1 show where they landed: a full shake (zoom
  // 0.8) and a full jitter (16 and 9 pixels) move the view's top-left corner
  // of a 200 x 120 frame to (100 - 80 + 16, 60 - 48 + 9).
  MotionChannels channels{{1.0f, 9.0f, 0.5f, 0.0f}, {1.0f, 0.1f, 0.5f, 0.0f}, {1.0f, 9.0f, 0.5f, 0.0f}};
  ScriptedDraws draws({32767, 0, 0, 0, 0, 32767, 32767});
  const FrameMotion f = moveOneFrame(channels, with({{"Shake Amount", 1.0f}}), 200, 120, 4, RandomDraw(draws));
  EXPECT_EQ(draws.count(), 7u);
  EXPECT_EQ(channels.sideways.countdown, 6.0f) << "its interval from the third draw of the frame";
  EXPECT_EQ(channels.rotation.countdown, 9.0f - 0.45f);
  EXPECT_EQ(channels.upDown.countdown, 9.0f - 0.45f);
  EXPECT_EQ(f.map.startU, (12 * 200 + 36) * 65536);
  EXPECT_EQ(f.map.startV, (12 * 120 + 21) * 65536);
  EXPECT_EQ(f.map.dux, 52428);  // 0.8 x 65536, truncated
  EXPECT_EQ(f.map.dvy, 52428);
  EXPECT_EQ(f.map.dvx, 0);
  EXPECT_EQ(f.map.duy, 0);
}

TEST(FrameDraws, JitterTakesTheFirstOfItsDrawsAcross) {
  ScriptedDraws draws({32767, 0});
  const Jitter j = drawJitter(with({{"Shake Amount", 1.0f}}), 200, 120, RandomDraw(draws));
  EXPECT_EQ(j.x, 16);
  EXPECT_EQ(j.y, 0);
  ScriptedDraws still({32767});
  const Jitter none = drawJitter(with({{"Shake Amount", 0.0f}}), 200, 120, RandomDraw(still));
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
  EXPECT_EQ(still.count(), 2u) << "drawn even without shake";
}

TEST(EyeShift, WholePixelsTruncatedTowardZero) {
  struct Case {
    int32_t width;
    float ctrX;
    int32_t shift;
  };
  // k = w x 96 / 1920: 10 at width 200, 96 x 0.5 = 48 at width 1920.
  const Case cases[] = {{200, 0.3f, -1}, {200, 0.7f, 1},   {200, 0.25f, -2},  {200, 0.75f, 2},
                        {1920, 0.3f, -19}, {1920, 0.7f, 19}, {1920, 0.5f, 0}, {1920, 0.0f, -48},
                        {1920, 1.0f, 48},  {1, 0.0f, 0},     {39, 1.0f, 0},    {40, 1.0f, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(eyeShift(c.width, c.ctrX), c.shift) << "width " << c.width << ", CtrX " << c.ctrX;
  }
}

}  // namespace
}  // namespace shake::testing
