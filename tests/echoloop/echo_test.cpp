// The echo loop's building blocks: the values a frame takes from its
// parameters, the byte rules over every byte pair, where each output pixel
// samples the previous output, and the passes against the plain form.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "effects/echoloop/hooks.h"
#include "platform/blend.h"
#include "tests/echoloop/plain.h"
#include "tests/support/frames.h"
#include "tests/support/team.h"
// g++ 12 at -O3 takes GuardedImage's fill bound for a possibly wrapped size
// where it is inlined with sizes it cannot see (a false warning).
#pragma GCC diagnostic ignored "-Wstringop-overflow"

namespace echoloop {
namespace {

using testing::PassSettings;
using testsupport::GuardedImage;
using Values = std::array<float, param::kCount>;

Values defaults() {
  Values v{};
  for (uint32_t i = 0; i < param::kCount; ++i) v[i] = kEchoLoopParameters[i].defaultValue;
  return v;
}

// Scales, offsets, centres and rotation at their neutral values.
Values neutral() {
  Values v = defaults();
  for (uint32_t i : {param::kEye1ScaleX, param::kEye1ScaleY, param::kEye2ScaleX, param::kEye2ScaleY,
                     param::kRotation, param::kEye1OffsetX, param::kEye1OffsetY, param::kEye2OffsetX,
                     param::kEye2OffsetY, param::kCtrXLeftEye, param::kCtrXRightEye}) {
    v[i] = 0.5f;
  }
  return v;
}

TEST(EchoSettings, WorkedNumbers) {
  struct Case {
    const char* what;
    uint32_t index;
    float value;
    int32_t EchoSettings::*field;
    int32_t expected;
  };
  const Case cases[] = {
      {"Blend 0.15", param::kBlend, 0.15f, &EchoSettings::blendWeight, 38},
      {"Blend 1", param::kBlend, 1.0f, &EchoSettings::blendWeight, 256},
      {"Add Mul 0.09", param::kAddMul, 0.09f, &EchoSettings::addMultiplier, 229},
      {"Add Mul 0.09 weight", param::kAddMul, 0.09f, &EchoSettings::addWeight, 33},
      // Single precision: 2550 x 0.04f rounds up to 102.
      {"Sub Mul 0.04", param::kSubMul, 0.04f, &EchoSettings::subMultiplier, 102},
      {"Sub Mul 0.04 weight", param::kSubMul, 0.04f, &EchoSettings::subWeight, 15},
      {"Sub Mul 0.5", param::kSubMul, 0.5f, &EchoSettings::subMultiplier, 1275},
      {"Sub Mul 0.5 weight", param::kSubMul, 0.5f, &EchoSettings::subWeight, 189},
      {"Blend Mode 0.6", param::kBlendMode, 0.6f, &EchoSettings::modeIndex, 6},
      {"Blend Mode 0.59", param::kBlendMode, 0.59f, &EchoSettings::modeIndex, 5},
      {"Blend Mode 1", param::kBlendMode, 1.0f, &EchoSettings::modeIndex, 10},
      {"Blend Mode 0.75", param::kBlendMode, 0.75f, &EchoSettings::modeIndex, 7},
      {"Process Alpha 0.004", param::kProcessAlpha, 0.004f, &EchoSettings::alphaLevel, 1},
      {"Process Alpha 0.0039", param::kProcessAlpha, 0.0039f, &EchoSettings::alphaLevel, 0},
      {"Wobble 0.05", param::kWobble, 0.05f, &EchoSettings::wobbleSetting, 1},
      {"Wobble 0.049", param::kWobble, 0.049f, &EchoSettings::wobbleSetting, 0},
      {"Wobble 1", param::kWobble, 1.0f, &EchoSettings::wobbleSetting, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Values v = defaults();
    v[c.index] = c.value;
    EXPECT_EQ(echoSettings(v, 4, 1).*c.field, c.expected);
  }
  // 3-byte pixels have no alpha byte to process.
  EXPECT_EQ(echoSettings(defaults(), 3, 1).alphaLevel, 0);
}

TEST(EchoSettings, RotationAngleByOrientation) {
  constexpr double kPi = std::numbers::pi;
  struct Case {
    float rotation;
    int32_t orientation;
    double radians;
  };
  const Case cases[] = {{0.5f, 1, 0.0},           {0.5f, 2, 0.0},
                        {0.0f, 1, kPi / 6},       {1.0f, 1, 2 * kPi - kPi / 6},
                        {0.0f, 2, 2 * kPi - kPi / 6}, {1.0f, 2, kPi / 6},
                        {0.25f, 1, kPi / 12},     {0.0f, 7, kPi / 6}};  // any code but 2 is upright
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Rotation " << c.rotation << ", orientation " << c.orientation);
    Values v = defaults();
    v[param::kRotation] = c.rotation;
    const float a = echoSettings(v, 4, c.orientation).angle;
    EXPECT_NEAR(a, c.radians, 1e-6);
    EXPECT_GE(a, 0.0f);
  }
}

TEST(EchoSettings, WobbleOnEveryOtherFrame) {
  for (int32_t setting : {1, 20}) {
    int32_t state = 0;
    for (int frame = 0; frame < 6; ++frame) {
      const int32_t expected = frame % 2 == 0 ? setting : 0;
      EXPECT_EQ(nextWobble(state, setting), expected) << "frame " << frame;
      EXPECT_EQ(state, expected);
    }
  }
  int32_t state = 0;
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(nextWobble(state, 0), 0);
}

TEST(Cases, ByPixelSizeModeAndAlpha) {
  struct Case {
    int32_t bpp, mode, alpha;
    EchoCase expected;
  };
  const auto is = [](Rule r, bool alpha, bool doubled) { return EchoCase{r, alpha, doubled}; };
  const Case cases[] = {
      {4, 0, 255, is(Rule::Blend, true, true)},  {4, 0, 1, is(Rule::Blend, true, true)},
      {4, 0, 0, is(Rule::Blend, false, false)},  {4, 1, 255, is(Rule::None, false, false)},
      {4, 5, 0, is(Rule::None, false, false)},   {4, 6, 255, is(Rule::AddSub, true, false)},
      {4, 10, 0, is(Rule::AddSub, false, false)}, {3, 0, 0, is(Rule::AddSub, false, false)},
      {3, 3, 0, is(Rule::AddSub, false, false)}, {3, 10, 0, is(Rule::AddSub, false, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bpp << " bytes, mode " << c.mode << ", alpha " << c.alpha);
    const EchoCase got = chooseCase(c.bpp, c.mode, c.alpha);
    EXPECT_EQ(got.rule, c.expected.rule);
    if (got.rule == Rule::None) continue;
    EXPECT_EQ(got.alphaThroughRule, c.expected.alphaThroughRule);
    EXPECT_EQ(got.doubledCentreShift, c.expected.doubledCentreShift);
  }
}

TEST(Rules, WorkedTriples) {
  struct Case {
    int s, i, w, expected;
  };
  for (const Case& c : {Case{0, 255, 38, 37}, {101, 100, 1, 100}, {100, 101, 255, 100}, {200, 100, 128, 150}}) {
    EXPECT_EQ(platform::blend256(c.s, c.i, c.w), c.expected) << c.s << ", " << c.i << ", weight " << c.w;
  }
  struct AddSub {
    int s, i, add, sub, expected;
  };
  for (const AddSub& c : {AddSub{100, 200, 512, 0, 255}, {200, 100, 0, 512, 0}, {101, 100, 0, 1, 100},
                          {100, 101, 255, 0, 100}, {77, 77, 2550, 2550, 77}, {10, 240, 256, 256, 240},
                          {240, 10, 256, 256, 10}}) {
    EXPECT_EQ(addSubByte(c.s, c.i, c.add, c.sub), c.expected)
        << c.s << ", " << c.i << ", add " << c.add << ", sub " << c.sub;
  }
}

// floor(a / 256) for either sign.
int floor256(int a) { return static_cast<int>(std::floor(a / 256.0)); }

EchoSampling identitySampling(int32_t w, int32_t h) {
  return {int64_t{2} * w * 65536, int64_t{2} * h * 65536, 65536, 0, 0, 65536};
}

// Source pixel (x, y) holds x in every byte and input pixel (x, y) holds y:
// one pass at the identity sampling meets every byte pair, in the vector
// lanes and in the scalar tail alike.
TEST(Rules, EveryBytePairThroughThePasses) {
  constexpr int32_t W = 256, H = 256;
  struct Case {
    Rule rule;
    int32_t blend, add, sub;
  };
  const Case cases[] = {{Rule::Blend, 0, 0, 0},        {Rule::Blend, 1, 0, 0},       {Rule::Blend, 38, 0, 0},
                        {Rule::Blend, 128, 0, 0},      {Rule::Blend, 255, 0, 0},     {Rule::Blend, 256, 0, 0},
                        {Rule::AddSub, 0, 33, 15},     {Rule::AddSub, 0, 1, 1},      {Rule::AddSub, 0, 255, 255},
                        {Rule::AddSub, 0, 256, 256},   {Rule::AddSub, 0, 512, 512},  {Rule::AddSub, 0, 2550, 0},
                        {Rule::AddSub, 0, 0, 2550},    {Rule::AddSub, 0, 2550, 2550}, {Rule::AddSub, 0, 1275, 189}};
  for (const Case& c : cases) {
    for (int32_t bpp : {3, 4}) {
      if (c.rule == Rule::Blend && bpp == 3) continue;
      for (bool alpha : {true, false}) {
        if (bpp == 3 && !alpha) continue;
        SCOPED_TRACE(::testing::Message() << (c.rule == Rule::Blend ? "blend " : "add/sub ") << c.blend << "/"
                                          << c.add << "/" << c.sub << ", " << bpp << " bytes, alpha "
                                          << (alpha ? "through the rule" : "copied"));
        GuardedImage source(W, H, bpp), input(W, H, bpp), output(W, H, bpp);
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            for (int k = 0; k < bpp; ++k) {
              source.pixel(x, y)[k] = uint8_t(x);
              input.pixel(x, y)[k] = uint8_t(y);
            }
          }
        }
        const EchoEye eye{source.data(), input.data(), output.data(), nullptr, identitySampling(W, H)};
        testing::fastEcho({&eye, 1}, W, H, {c.rule, c.blend, c.add, c.sub, bpp, alpha});
        int wrong = 0;
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            const int d = y - x;
            int expected = 0;
            if (c.rule == Rule::Blend) {
              expected = x + floor256(d * c.blend);
            } else {
              expected = std::clamp(x + floor256(d * (d > 0 ? c.add : c.sub)), 0, 255);
            }
            for (int k = 0; k < bpp; ++k) {
              const int want = bpp == 4 && k == 3 && !alpha ? y : expected;
              if (output.pixel(x, y)[k] != want && ++wrong <= 5) {
                ADD_FAILURE() << "source " << x << ", input " << y << ", byte " << k << ": "
                              << int(output.pixel(x, y)[k]) << " instead of " << want;
              }
            }
          }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(source.guardsIntact() && input.guardsIntact() && output.guardsIntact());
      }
    }
  }
}

TEST(Sampling, NeutralSettingsGiveTheIdentity) {
  for (auto [w, h] : {std::pair{1920, 1080}, {64, 48}, {15, 7}, {1, 1}}) {
    for (int eye : {1, 2}) {
      for (bool doubled : {true, false}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h << ", eye " << eye << (doubled ? ", k 2/1920" : ""));
        const EchoSampling s = echoSampling(eyePlacement(neutral(), eye, w, h, doubled), w, h, 1.0f, 0.0f, 0);
        EXPECT_EQ(s.startX, int64_t{2} * w * 65536);
        EXPECT_EQ(s.startY, int64_t{2} * h * 65536);
        EXPECT_EQ(s.xPerColumn, 65536);
        EXPECT_EQ(s.yPerRow, 65536);
        EXPECT_EQ(s.yPerColumn, 0);
        EXPECT_EQ(s.xPerRow, 0);
      }
    }
  }
}

TEST(Sampling, ScaleCentreShiftAndWobble) {
  Values v = neutral();
  v[param::kEye1ScaleX] = 0.0f;
  v[param::kEye1ScaleY] = 1.0f;
  const EchoSampling s = echoSampling(eyePlacement(v, 1, 64, 48, false), 64, 48, 1.0f, 0.0f, 0);
  EXPECT_EQ(s.xPerColumn, 49152);  // scale 0.75
  EXPECT_EQ(s.yPerRow, 81920);     // scale 1.25
  // The rectangle stays centred: its left edge moves in by W (1 - 0.75) / 2.
  EXPECT_EQ(s.startX, (128 + 8) * 65536);
  EXPECT_EQ(s.startY, (96 - 6) * 65536);

  // "CtrX Left Eye" 1 moves the centre by k W / 2: one pixel at 1920 with
  // k = 2 / 1920, 0.96 pixel with k = 0.001.
  v = neutral();
  v[param::kCtrXLeftEye] = 1.0f;
  EXPECT_NEAR(eyePlacement(v, 1, 1920, 1080, true).ox - 960.0f, 1.0f, 1e-4);
  EXPECT_NEAR(eyePlacement(v, 1, 1920, 1080, false).ox - 960.0f, 0.96f, 1e-4);
  EXPECT_EQ(eyePlacement(v, 2, 1920, 1080, true).ox, 960.0f);  // eye 2 has its own centre

  // The wobble shifts the rectangle along both axes: the middle pixel samples (ox + w, oy + w) at angle 0.
  const EchoSampling wobbled = echoSampling(eyePlacement(neutral(), 1, 64, 48, false), 64, 48, 1.0f, 0.0f, 3);
  EXPECT_EQ(wobbled.startX, (128 + 3) * 65536);
  EXPECT_EQ(wobbled.startY, (96 + 3) * 65536);
}

// A source whose pixels spell their column and row, read at weight 0: the
// output shows where each pixel sampled.
TEST(Sampling, PositionsWrapByTrueRemainder) {
  constexpr int32_t W = 10, H = 7;
  GuardedImage source(W, H, 4), input(W, H, 4, 0x55), output(W, H, 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      source.pixel(x, y)[0] = uint8_t(x);
      source.pixel(x, y)[1] = uint8_t(y);
    }
  struct Case {
    int64_t whole;  // integer part of the start position
    int expected;   // column (row) read by output column (row) 0
  };
  const auto at = [](int64_t whole, int64_t fraction) { return whole * 65536 + fraction; };
  // Columns, with rows at the identity, then rows with columns at the identity.
  for (const Case& c : {Case{W + 5, 5}, {W, 0}, {3 * W + 2, 2}, {5, 5}, {-3, W - 3}, {-W - 1, W - 1}}) {
    for (int64_t fraction : {0, 0x8000, 0xFFFF}) {
      SCOPED_TRACE(::testing::Message() << "column " << c.whole << " + " << fraction << "/65536");
      const EchoEye eye{source.data(), input.data(), output.data(), nullptr,
                        {at(c.whole, fraction), int64_t{2} * H * 65536, 65536, 0, 0, 65536}};
      blendEcho({&eye, 1}, W, H, 0, true);
      for (int x = 0; x < W; ++x) EXPECT_EQ(output.pixel(x, 3)[0], (c.expected + x) % W) << "column " << x;
      EXPECT_EQ(output.pixel(0, 4)[1], 4);
    }
  }
  for (const Case& c : {Case{H + 5, 5}, {H, 0}, {3 * H + 2, 2}, {5, 5}, {-3, H - 3}}) {
    SCOPED_TRACE(::testing::Message() << "row " << c.whole);
    const EchoEye eye{source.data(), input.data(), output.data(), nullptr,
                      {int64_t{2} * W * 65536, at(c.whole, 0x4000), 65536, 0, 0, 65536}};
    blendEcho({&eye, 1}, W, H, 0, true);
    for (int y = 0; y < H; ++y) EXPECT_EQ(output.pixel(2, y)[1], (c.expected + y) % H) << "row " << y;
  }
  EXPECT_TRUE(source.guardsIntact() && input.guardsIntact() && output.guardsIntact());
}

// The passes against the plain form over chains of frames, two eyes in one
// pass as the plug-in runs them: each eye's output is also kept, and the kept
// image is the next frame's source. Random samplings turn, stretch, run
// backwards, leave the frame on every side or step a frame side at a time,
// the eyes of a frame sampling differently; every case, awkward sizes, one
// and several threads.
TEST(Passes, MatchThePlainFormOverManyFramesAndThreads) {
  struct Size {
    int32_t w, h;
  };
  const PassSettings settings[] = {
      {Rule::Blend, 38, 0, 0, 4, true},     {Rule::Blend, 201, 0, 0, 4, false}, {Rule::AddSub, 0, 33, 15, 4, true},
      {Rule::AddSub, 0, 700, 2550, 4, false}, {Rule::AddSub, 0, 33, 15, 3, false}, {Rule::AddSub, 0, 2550, 1, 3, true},
  };
  constexpr int kFrames = 8;
  std::mt19937 random(14);
  const auto uniform = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
  for (Size size : {Size{1, 1}, {2, 3}, {15, 7}, {97, 61}, {300, 3}, {3, 40}, {4097, 5}}) {
    for (const PassSettings& p : settings) {
      const int32_t w = size.w, h = size.h, bpp = p.bytesPerPixel;
      SCOPED_TRACE(::testing::Message() << w << " x " << h << ", rule " << int(p.rule) << ", " << bpp << " bytes");
      std::vector<GuardedImage> inputs, starts;
      for (int eye = 0; eye < 2; ++eye) {
        inputs.emplace_back(w, h, bpp);
        starts.emplace_back(w, h, bpp);
        for (std::size_t i = 0; i < inputs[0].size(); ++i) {
          inputs.back().data()[i] = uint8_t(uniform(0, 255));
          starts.back().data()[i] = uint8_t(uniform(0, 255));
        }
      }
      // Every position stays within 32 bits, where the plain form's wrapping
      // arithmetic and the passes' 64-bit positions agree.
      std::vector<EchoSampling> samplings;
      const int64_t u = 65536, limit = (int64_t{1} << 30) / std::max(w, h);
      for (int f = 0; f < kFrames; ++f) {
        // The last steps a frame side or more per column where it can.
        const int64_t spanX = f == kFrames - 1 ? std::min(3 * w * u + 12345, limit) : 2 * u;
        const int64_t spanY = f == kFrames - 1 ? std::min(3 * h * u + 12345, limit) : 2 * u;
        samplings.push_back({uniform(-4 * w * u, 4 * w * u), uniform(-4 * h * u, 4 * h * u), uniform(-spanX, spanX),
                             f % 3 == 0 ? 0 : uniform(-spanY, spanY), uniform(-2 * u, 2 * u), uniform(-2 * u, 2 * u)});
      }
      samplings[1] = identitySampling(w, h);
      const auto samplingOf = [&](int eye, int f) { return samplings[eye == 0 ? f : kFrames - 1 - f]; };

      std::vector<uint8_t> plain[2][kFrames];
      for (int eye = 0; eye < 2; ++eye) {
        GuardedImage source = starts[eye], output(w, h, bpp);
        for (int f = 0; f < kFrames; ++f) {
          testing::plainEcho({source.data(), inputs[eye].data(), output.data()}, w, h, samplingOf(eye, f), p);
          plain[eye][f] = output.bytes();
          std::copy(output.data(), output.data() + output.size(), source.data());
        }
      }
      for (int threads : {1, 3, 8}) {
        testsupport::withTeam(threads, [&] {
          std::vector<GuardedImage> sources = starts, outputs, kept;
          for (int eye = 0; eye < 2; ++eye) {
            outputs.emplace_back(w, h, bpp);
            kept.emplace_back(w, h, bpp);
          }
          for (int f = 0; f < kFrames; ++f) {
            const EchoEye eyes[2] = {
                {sources[0].data(), inputs[0].data(), outputs[0].data(), kept[0].data(), samplingOf(0, f)},
                {sources[1].data(), inputs[1].data(), outputs[1].data(), kept[1].data(), samplingOf(1, f)}};
            testing::fastEcho(eyes, w, h, p);
            for (int eye = 0; eye < 2; ++eye) {
              ASSERT_TRUE(outputs[eye].bytes() == plain[eye][f]) << threads << " threads, frame " << f << ", eye " << eye;
              ASSERT_TRUE(kept[eye].bytes() == plain[eye][f]) << threads << " threads, frame " << f << ", eye " << eye;
              std::swap(sources[eye], kept[eye]);
            }
          }
          for (int eye = 0; eye < 2; ++eye) {
            EXPECT_TRUE(sources[eye].guardsIntact() && outputs[eye].guardsIntact() && kept[eye].guardsIntact() &&
                        inputs[eye].guardsIntact());
          }
        });
      }
    }
  }
}

}  // namespace
}  // namespace echoloop
