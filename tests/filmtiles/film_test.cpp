// The film strip's building blocks: the values a frame takes from its
// parameters, where the slots lie, the newest tile's map and the columns it
// reads, a new instance, and the whole frame against the plain form.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "effects/filmtiles/frame.h"
#include "effects/filmtiles/hooks.h"
#include "tests/filmtiles/plain.h"
#include "tests/support/frames.h"
#include "tests/support/team.h"
// g++ 12 at -O3 takes GuardedImage's fill bound for a possibly wrapped size
// where it is inlined with sizes it cannot see (a false warning).
#pragma GCC diagnostic ignored "-Wstringop-overflow"

namespace filmtiles {
namespace {

using testsupport::GuardedImage;
using Values = std::array<float, param::kCount>;

Values defaults() {
  Values v{};
  for (uint32_t i = 0; i < param::kCount; ++i) v[i] = kSprocketParameters[i].defaultValue;
  return v;
}

TEST(Settings, CountsFeedAndFlips) {
  struct Count {
    float value;
    int32_t side, expected;
  };
  for (const Count& c : {Count{0.18f, 1920, 4}, {1.0f, 1920, 16}, {0.0f, 1920, 2}, {0.1f, 1920, 3},
                         {1.0f, 15, 15}, {1.0f, 7, 7}, {0.18f, 3, 3}, {0.18f, 2, 2}, {0.18f, 1, 2}}) {
    EXPECT_EQ(tileCount(c.value, c.side), c.expected) << c.value << " over " << c.side;
  }
  EXPECT_EQ(feedWeight(0.0f), 0);
  EXPECT_EQ(feedWeight(0.5f), 128);
  EXPECT_EQ(feedWeight(1.0f), 256);
  EXPECT_TRUE(flipOn(0.5f));
  EXPECT_TRUE(flipOn(1.0f));
  EXPECT_FALSE(flipOn(0.49f));
  EXPECT_FALSE(flipOn(0.49999997f));  // the sum in double stays below 1
  EXPECT_FALSE(flipOn(0.1f));
}

// Columns flush with the right edge, column 0 at the left edge, and
// neighbours sharing a pixel column where the tile is not a whole number of
// pixels; rows from image row 0, or from the last grid row for bottom-up frames.
TEST(Grid, SlotsSpanTheFrame) {
  const FrameShape f{50, 30, 4, false};
  const Grid g = gridOf(4, 4, 50, 30);
  EXPECT_EQ(g.tileW, 50u * 65536 / 4);  // 12.5 pixels
  EXPECT_EQ(tilePixels(g.tileW), 13);
  EXPECT_EQ(tilePixels(g.tileH), 8);  // 7.5
  const int64_t columns[4] = {0, 12, 25, 37};
  const int64_t rows[4] = {0, 7, 15, 22};
  for (int32_t n = 0; n < 16; ++n) {
    EXPECT_EQ(gridSlot(n, f, g).column, columns[n % 4]) << "slot " << n;
    EXPECT_EQ(gridSlot(n, f, g).row, rows[n / 4]) << "slot " << n;
    EXPECT_EQ(gridSlot(n, {50, 30, 4, true}, g).row, rows[3 - n / 4]) << "slot " << n << ", bottom-up";
  }
  EXPECT_EQ(columns[3] + tilePixels(g.tileW), 50);

  const Grid whole = gridOf(4, 4, 1920, 1080);
  EXPECT_EQ(whole.tileW, 480u << 16);
  EXPECT_EQ(whole.tileH, 270u << 16);
  EXPECT_EQ(gridSlot(15, {1920, 1080, 4, false}, whole).column, 1440);
  EXPECT_EQ(gridSlot(15, {1920, 1080, 4, false}, whole).row, 810);
}

TEST(NewestTile, MapAtTheDefaults) {
  const FrameShape f{1920, 1080, 4, false};
  int32_t wobble = 0;
  const NewestTile t = newestTile(defaults(), f, gridOf(4, 4, 1920, 1080), wobble);
  EXPECT_EQ(t.angle, 0.0f);
  for (const TileMap* m : {&t.eye1, &t.eye2}) {
    EXPECT_EQ(m->dxc, 262144);  // four source pixels per tile pixel
    EXPECT_EQ(m->dyr, 262144);
    EXPECT_EQ(m->dyc, 0);
    EXPECT_EQ(m->dxr, 0);
    EXPECT_EQ(m->y0, 0);
  }
  EXPECT_EQ(t.eye1.x0, -2516);  // 0.0384 pixel left of column 0
  EXPECT_EQ(t.eye2.x0, 2516);
  EXPECT_EQ(wobble, 0);  // "Wobble" 0.01 shifts by 0 pixels
}

TEST(NewestTile, RotationScaleAndWobble) {
  const Grid g = gridOf(4, 4, 64, 32);
  constexpr double kPi = std::numbers::pi;
  struct Angle {
    float rotation;
    bool bottomUp;
    double radians;
  };
  for (const Angle& a : {Angle{0.5f, false, 0.0}, {0.5f, true, 0.0}, {0.0f, false, kPi}, {0.0f, true, kPi},
                         {0.25f, false, 3 * kPi / 2}, {0.25f, true, kPi / 2}}) {
    Values v = defaults();
    v[param::kRotation] = a.rotation;
    int32_t wobble = 0;
    EXPECT_NEAR(newestTile(v, {64, 32, 4, a.bottomUp}, g, wobble).angle, a.radians, 1e-5)
        << "Rotation " << a.rotation << (a.bottomUp ? ", bottom-up" : "");
  }

  Values v = defaults();
  int32_t wobble = 0;
  v[param::kScaleX] = 0.25f;  // scale 0: one source column
  EXPECT_EQ(newestTile(v, {64, 32, 4, false}, g, wobble).eye2.dxc, 0);
  v[param::kScaleX] = 0.0f;  // scale -1: mirrored
  const NewestTile mirrored = newestTile(v, {64, 32, 4, false}, g, wobble);
  EXPECT_EQ(mirrored.eye2.dxc, -4 * 65536);
  EXPECT_GT(mirrored.eye2.x0, 63 * 65536);

  // "Wobble" 1 shifts the source by 20 pixels along both axes on frames 1, 3, 5.
  v = defaults();
  v[param::kWobble] = 1.0f;
  wobble = 0;
  const int32_t plain = newestTile(defaults(), {64, 32, 4, false}, g, wobble).eye2.x0;
  for (int frame = 1; frame <= 6; ++frame) {
    const NewestTile t = newestTile(v, {64, 32, 4, false}, g, wobble);
    const int32_t shift = frame % 2 == 1 ? 20 : 0;
    EXPECT_EQ(wobble, shift) << "frame " << frame;
    EXPECT_EQ(t.eye2.x0, plain + shift * 65536) << "frame " << frame;
    EXPECT_EQ(t.eye2.y0, shift * 65536) << "frame " << frame;
  }
}

// At the 1920 x 1080 defaults the newest tile takes every fourth column and
// row; eye 1 starts just left of column 0, which reads the last column.
TEST(NewestTile, ColumnsReadAtTheDefaults) {
  constexpr int32_t W = 1920, H = 1080;
  const FrameShape f{W, H, 4, false};
  const Grid g = gridOf(4, 4, W, H);
  GuardedImage input(W, H, 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = input.pixel(x, y);
      p[0] = uint8_t(x & 255);
      p[1] = uint8_t(x >> 8);
      p[2] = uint8_t(y & 255);
      p[3] = uint8_t(y >> 8);
    }
  for (float feed : {0.0f, 0.5f}) {
    Values v = defaults();
    v[param::kFeedBlend] = feed;
    int32_t wobble = 0;
    const NewestTile t = newestTile(v, f, g, wobble);
    for (int eye : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "eye " << eye << ", Feed Blend " << feed);
      GuardedImage mosaic(W, H, 4);
      resampleNewest({mosaic.data(), nullptr, nullptr, input.data()}, f, g, eye == 1 ? t.eye1 : t.eye2,
                     feedWeight(feed));
      for (int r : {0, 1, 269}) {
        for (int c : {0, 1, 2, 100, 479}) {
          const uint8_t* p = mosaic.pixel(1440 + c, 810 + r);
          const int column = eye == 1 ? (c == 0 ? 1919 : 4 * c - 1) : 4 * c;
          if (feed == 0.0f) {
            EXPECT_EQ(p[0] + 256 * p[1], column) << "tile column " << c << ", row " << r;
            EXPECT_EQ(p[2], (4 * r) & 255) << "tile column " << c << ", row " << r;
          } else {  // blended with black: (I x 128) >> 8
            EXPECT_EQ(p[0], (column & 255) >> 1) << "tile column " << c;
          }
          EXPECT_EQ(p[3], 255);
        }
      }
      EXPECT_EQ(mosaic.pixel(1439, 810)[3], 0);  // nothing outside the slot
      EXPECT_TRUE(mosaic.guardsIntact() && input.guardsIntact());
    }
  }
}

TEST(Instance, ANewInstanceRecordsATwoByTwoGridOverBlackMosaics) {
  for (int32_t depth : {1, 2}) {
    shell::PlugObj obj{};
    obj.frameWidth = 31;
    obj.frameHeight = 9;
    obj.bitDepth = depth;
    ASSERT_EQ(setupMosaics(obj), 0);
    ASSERT_EQ(setupGrid(obj), 0);
    const FilmStripState& s = stateOf(obj);
    const std::size_t bytes = 31 * 9 * std::size_t(depth == 2 ? 4 : 3);
    EXPECT_EQ(std::vector<uint8_t>(s.mosaics.first.get(), s.mosaics.first.get() + bytes), std::vector<uint8_t>(bytes, 0));
    EXPECT_EQ(std::vector<uint8_t>(s.mosaics.second.get(), s.mosaics.second.get() + bytes), std::vector<uint8_t>(bytes, 0));
    EXPECT_EQ(s.previous.countX, 2);
    EXPECT_EQ(s.previous.countY, 2);
    EXPECT_EQ(s.previous.tileW, 31u * 65536 / 2);
    EXPECT_EQ(s.previous.tileH, 9u * 65536 / 2);
    EXPECT_EQ(s.angle, 0.0f);
    EXPECT_EQ(s.wobbleState, 0);
    kSprocket1.hooks.teardown(obj);
    EXPECT_EQ(obj.effect, nullptr);
  }
}

// Both eyes' images and a state, run by the plug-in's frame or the plain one.
struct EyePair {
  FilmStripState state{};
  GuardedImage mosaic1, mosaic2, shown1, shown2, output1, output2;
  EyePair(int32_t w, int32_t h, int32_t bpp)
      : mosaic1(w, h, bpp), mosaic2(w, h, bpp), shown1(w, h, bpp), shown2(w, h, bpp), output1(w, h, bpp),
        output2(w, h, bpp) {
    state.previous = gridOf(2, 2, w, h);
  }
  template <class Frame>
  void frame(Frame run, const Values& v, const FrameShape& f, const GuardedImage& in1, const GuardedImage& in2) {
    run(state, v, f, {mosaic1.data(), shown1.data(), output1.data(), in1.data()},
        {mosaic2.data(), shown2.data(), output2.data(), in2.data()});
  }
  bool guardsIntact() const {
    return mosaic1.guardsIntact() && mosaic2.guardsIntact() && shown1.guardsIntact() && shown2.guardsIntact() &&
           output1.guardsIntact() && output2.guardsIntact();
  }
};

// The plug-in's frame against the plain one over a sequence that re-lays
// the grid both ways, flips, feeds, turns, mirrors, zooms and wobbles, on
// frames whose sides are not multiples of the counts (and narrower than
// them), in both orientations, with one thread and several.
TEST(Frame, MatchesThePlainFormOverManyFramesAndThreads) {
  struct Size {
    int32_t w, h;
  };
  using Step = std::vector<std::pair<uint32_t, float>>;
  const std::vector<Step> steps = {
      {},
      {{param::kFlipH, 1.0f}, {param::kFeedBlend, 0.5f}},
      {{param::kCountX, 1.0f}, {param::kCountY, 0.3f}, {param::kFlipV, 1.0f}},
      {{param::kRotation, 0.8f}, {param::kScaleX, 0.0f}, {param::kWobble, 1.0f}},
      {{param::kFeedBlend, 0.0f}, {param::kCountX, 0.1f}, {param::kCountY, 0.0f}},
      {{param::kFeedBlend, 1.0f}, {param::kOffsetX, 0.9f}, {param::kOffsetY, 0.1f}, {param::kScaleY, 1.0f}},
      {{param::kCountX, 0.0f}, {param::kCountY, 1.0f}, {param::kFeedBlend, 0.3f}, {param::kCtrXLeftEye, 1.0f}},
      {{param::kFlipH, 0.0f}, {param::kRotation, 0.1f}},
      {{param::kCountX, 0.5f}, {param::kFlipH, 0.6f}, {param::kFeedBlend, 0.7f}},
  };
  std::mt19937 random(11);
  for (Size size : {Size{1, 1}, {2, 3}, {15, 7}, {33, 17}, {97, 61}, {4097, 5}}) {
    for (int32_t bpp : {3, 4}) {
      for (bool bottomUp : {false, true}) {
        const FrameShape f{size.w, size.h, bpp, bottomUp};
        SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp << (bottomUp ? ", bottom-up" : ""));
        std::vector<GuardedImage> inputs;
        for (std::size_t i = 0; i < 2 * steps.size(); ++i) {
          inputs.emplace_back(size.w, size.h, bpp);
          for (std::size_t k = 0; k < inputs.back().size(); ++k) inputs.back().data()[k] = uint8_t(random());
        }
        EyePair plain(size.w, size.h, bpp);
        std::vector<std::vector<uint8_t>> expected;
        Values v = defaults();
        for (std::size_t s = 0; s < steps.size(); ++s) {
          for (auto [index, value] : steps[s]) v[index] = value;
          plain.frame(testing::runEffectPlain, v, f, inputs[2 * s], inputs[2 * s + 1]);
          expected.push_back(plain.output1.bytes());
          expected.push_back(plain.output2.bytes());
        }
        for (int threads : {1, 3, 8}) {
          testsupport::withTeam(threads, [&] {
            EyePair fast(size.w, size.h, bpp);
            Values values = defaults();
            for (std::size_t s = 0; s < steps.size(); ++s) {
              for (auto [index, value] : steps[s]) values[index] = value;
              fast.frame(runEffect, values, f, inputs[2 * s], inputs[2 * s + 1]);
              ASSERT_TRUE(fast.output1.bytes() == expected[2 * s]) << threads << " threads, frame " << s << ", eye 1";
              ASSERT_TRUE(fast.output2.bytes() == expected[2 * s + 1]) << threads << " threads, frame " << s << ", eye 2";
              ASSERT_TRUE(fast.mosaic1.bytes() == fast.output1.bytes() && fast.shown2.bytes() == fast.output2.bytes());
            }
            EXPECT_EQ(fast.state.wobbleState, plain.state.wobbleState);
            EXPECT_EQ(fast.state.angle, plain.state.angle);
            EXPECT_EQ(fast.state.previous.countX, plain.state.previous.countX);
            EXPECT_EQ(fast.state.previous.tileH, plain.state.previous.tileH);
            EXPECT_TRUE(fast.guardsIntact());
          });
        }
        EXPECT_TRUE(plain.guardsIntact());
      }
    }
  }
}

}  // namespace
}  // namespace filmtiles
