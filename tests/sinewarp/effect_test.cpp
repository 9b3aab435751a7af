// One frame of the effect on both eyes: the instance's set-up and teardown,
// the closed-form shift, the fused pass against the step-by-step one, and the
// feedback behaviour of the worked examples.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/sinewarp/frame.h"
#include "tests/sinewarp/straight.h"
#include "tests/sinewarp/support.h"
#include "tests/support/team.h"

namespace sinewarp {
namespace {

using testing::defaultsOf;
using testing::EffectInstance;
using testing::nameOf;
using testing::Values;
using testsupport::GuardedImage;

constexpr Variant kVariants[] = {Variant::TwoAxis, Variant::Diagonal, Variant::Envelope};

using Eyes = testsupport::GuardedEyes;

std::vector<uint8_t> bytesOf(const uint8_t* data, std::size_t size) { return {data, data + size}; }

TEST(Instance, SetUpGivesBlackFeedbackImagesAndTheTable) {
  for (Variant v : kVariants) {
    for (auto [w, h, bpp] : {std::tuple{1, 1, 4}, {7, 3, 3}, {16, 9, 4}}) {
      SCOPED_TRACE(::testing::Message() << nameOf(v) << " " << w << " x " << h << " x " << bpp);
      EffectInstance instance(v, w, h, bpp);
      ASSERT_TRUE(instance.ok());
      SineWarpState& s = instance.state();
      EXPECT_EQ(s.variant, v);
      EXPECT_EQ(s.wavePhase, 0);
      const std::vector<uint8_t> black(instance.imageBytes(), 0);
      EXPECT_EQ(bytesOf(s.feedbackEye1.get(), instance.imageBytes()), black);
      EXPECT_EQ(bytesOf(s.feedbackEye2.get(), instance.imageBytes()), black);
      EXPECT_EQ(s.sinCosTable[16384].sinValue, 65536);
      EXPECT_EQ(s.sinCosTable[0].cosValue, 65536);
    }
  }
}

// The shell tears down whatever set-up reached; leaks show under the sanitizer build.
TEST(Instance, TeardownCopesWithAPartlyBuiltInstance) {
  shell::PlugObj imagesOnly{};
  imagesOnly.frameWidth = 5;
  imagesOnly.frameHeight = 4;
  imagesOnly.bitDepth = 2;
  ASSERT_EQ(setupImages(imagesOnly), 0);
  ASSERT_NE(imagesOnly.effect, nullptr);
  kRipple1.hooks.teardown(imagesOnly);
  EXPECT_EQ(imagesOnly.effect, nullptr);
}

// With every Z mod at one half the depth factors vanish, and with the wave
// strengths at 0 nothing moves but the eye's centre: output (x, y) is input
// (x + shift, y), shift = floor(centre) - (W >> 1), clamped at the edges. A
// white feedback image and the full feed make the work pixel the source pixel.
TEST(ClosedForm, ZModsAtOneHalfAndNoWaveShiftEachEyeByItsCentre) {
  struct Case {
    Variant variant;
    int32_t width, height;
    float left, right;
    int shift1, shift2;
  };
  const Case cases[] = {
      {Variant::Diagonal, 384, 3, 0.0f, 1.0f, -1, 1},      // centres 191 and 193
      {Variant::Diagonal, 1920, 2, 0.15f, 0.85f, -4, 3},   // 956.5 and 963.5
      {Variant::Envelope, 240, 3, 0.0f, 1.0f, -1, 1},      // 119 and 121
      {Variant::Envelope, 1920, 2, 0.0f, 1.0f, -8, 8},     // 952 and 968
      {Variant::Envelope, 1920, 2, 0.15f, 0.85f, -6, 5},   // 954.4 and 965.6
      {Variant::TwoAxis, 385, 3, 0.0f, 1.0f, -1, 1},       // 191.497 and 193.503
      {Variant::TwoAxis, 1920, 2, 0.85f, 0.15f, 3, -4},
      {Variant::TwoAxis, 1, 1, 0.15f, 0.85f, 0, 0},
      {Variant::Envelope, 15, 7, 0.15f, 0.85f, 0, 0},      // 7.456 and 7.544, both past W >> 1
  };
  for (const Case& c : cases) {
    for (int32_t bpp : {3, 4}) {
      for (bool fast : {true, false}) {
        SCOPED_TRACE(::testing::Message() << nameOf(c.variant) << " " << c.width << " x " << c.height << " x " << bpp
                                          << (fast ? " fused" : " straight"));
        EffectInstance instance(c.variant, c.width, c.height, bpp);
        ASSERT_TRUE(instance.ok());
        std::fill_n(instance.state().feedbackEye1.get(), instance.imageBytes(), 255);
        std::fill_n(instance.state().feedbackEye2.get(), instance.imageBytes(), 255);
        Values values = defaultsOf(c.variant);
        for (uint32_t i : {param::kSourceZMod, param::kDestZMod, param::kDiffZMod, param::kXtraZMod}) values[i] = 0.5f;
        testing::silenceWave(c.variant, values);
        values[param::kCtrXLeftEye] = c.left;
        values[param::kCtrXRightEye] = c.right;
        Eyes eyes(c.width, c.height, bpp);
        testing::fillCoordinates(eyes.in1.data(), c.width, c.height, bpp, 1);
        testing::fillCoordinates(eyes.in2.data(), c.width, c.height, bpp, 2);
        (fast ? runEffect : runEffectStraight)(instance.state(), values, bpp, eyes.buffers());

        for (int e = 1; e <= 2; ++e) {
          const GuardedImage& out = e == 1 ? eyes.out1 : eyes.out2;
          const int shift = e == 1 ? c.shift1 : c.shift2;
          int wrong = 0;
          for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
              const int from = std::clamp(x + shift, 0, c.width - 1);
              for (int k = 0; k < bpp; ++k) {
                // The mix keeps the unprocessed eye's own alpha.
                const uint8_t expected = testing::coordinateByte(e, k == 3 ? x : from, y, k);
                if (out.pixel(x, y)[k] != expected && ++wrong < 5) {
                  ADD_FAILURE() << "eye " << e << " (" << x << ", " << y << ") byte " << k << ": "
                                << int(out.pixel(x, y)[k]) << " instead of " << int(expected);
                }
              }
            }
          }
          EXPECT_EQ(wrong, 0) << "eye " << e;
        }
        EXPECT_TRUE(eyes.guardsIntact());
      }
    }
  }
}

// Parameters drawn at random, with the values that switch behaviour (0, one
// half, 1) drawn often, and a schedule that keeps, moves or changes the
// inputs of the fused pass's tables from frame to frame.
Values randomValues(std::mt19937& rng, Variant v) {
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 5);
  Values values = defaultsOf(v);
  for (uint32_t i = 0; i < param::kCount; ++i) {
    if (i == 15 || i == 16 || i >= 19) continue;  // the stereo rows the effect never reads
    const int p = pick(rng);
    values[i] = p == 0 ? 0.0f : p == 1 ? 0.5f : p == 2 ? 1.0f : uniform(rng);
  }
  return values;
}

std::vector<Values> frameSchedule(std::mt19937& rng, Variant v) {
  std::vector<Values> frames;
  frames.push_back(randomValues(rng, v));
  frames.push_back(frames.back());  // nothing changes
  // One input of the wave or of the depth terms at a time.
  for (uint32_t i : {param::kSineStart, 1u, 2u, 3u, 4u, param::kSourceZMod, param::kDestZMod, param::kDiffZMod,
                     param::kXtraZMod, param::kCtrXLeftEye, param::kCtrXRightEye}) {
    Values next = frames.back();
    const float drawn = randomValues(rng, v)[i];
    next[i] = drawn != next[i] ? drawn : next[i] < 0.5f ? 0.75f : 0.25f;
    frames.push_back(next);
  }
  frames.push_back(randomValues(rng, v));  // everything changes
  frames.push_back(defaultsOf(v));         // and back to the defaults, twice
  frames.push_back(defaultsOf(v));
  return frames;
}

TEST(FusedPass, EqualsTheStepByStepFrameAtOneThreeAndEightThreads) {
  struct Size {
    int32_t width, height;
  };
  std::mt19937 rng(20260811);
  for (Variant v : kVariants) {
    for (int32_t bpp : {3, 4}) {
      for (Size size : {Size{1, 1}, Size{3, 2}, Size{15, 7}, Size{64, 33}, Size{4097, 2}, Size{2, 300}}) {
        SCOPED_TRACE(::testing::Message() << nameOf(v) << " " << size.width << " x " << size.height << " x " << bpp);
        const std::vector<Values> schedule = frameSchedule(rng, v);
        // The inputs of every frame, drawn once.
        std::vector<std::vector<uint8_t>> inputs;
        const std::size_t imageBytes = std::size_t(size.width) * size.height * bpp;
        for (std::size_t f = 0; f < 2 * schedule.size(); ++f) {
          std::vector<uint8_t> image(imageBytes);
          for (uint8_t& b : image) b = static_cast<uint8_t>(rng());
          inputs.push_back(std::move(image));
        }

        struct Run {
          std::vector<std::vector<uint8_t>> outputs;  // per frame: out1, out2, feedback1, feedback2
          std::vector<int32_t> phases;
        };
        auto run = [&](bool fast, int threads) {
          Run result;
          testsupport::withTeam(threads, [&] {
            EffectInstance instance(v, size.width, size.height, bpp);
            ASSERT_TRUE(instance.ok());
            Eyes eyes(size.width, size.height, bpp);
            for (std::size_t f = 0; f < schedule.size(); ++f) {
              std::copy(inputs[2 * f].begin(), inputs[2 * f].end(), eyes.in1.data());
              std::copy(inputs[2 * f + 1].begin(), inputs[2 * f + 1].end(), eyes.in2.data());
              (fast ? runEffect : runEffectStraight)(instance.state(), schedule[f], bpp, eyes.buffers());
              result.outputs.push_back(eyes.out1.bytes());
              result.outputs.push_back(eyes.out2.bytes());
              result.outputs.push_back(bytesOf(instance.state().feedbackEye1.get(), imageBytes));
              result.outputs.push_back(bytesOf(instance.state().feedbackEye2.get(), imageBytes));
              result.phases.push_back(instance.state().wavePhase);
            }
            EXPECT_TRUE(eyes.guardsIntact());
          });
          return result;
        };

        // The straightforward frame on one thread is the reference.
        const Run reference = run(false, 1);
        struct Way {
          bool fast;
          int threads;
        };
        for (Way way : {Way{true, 1}, Way{true, 3}, Way{true, 8}, Way{false, 8}}) {
          SCOPED_TRACE(::testing::Message() << (way.fast ? "fused" : "straight") << " at " << way.threads << " threads");
          const Run other = run(way.fast, way.threads);
          EXPECT_EQ(other.phases, reference.phases);
          ASSERT_EQ(other.outputs.size(), reference.outputs.size());
          for (std::size_t i = 0; i < reference.outputs.size(); ++i) {
            static const char* kWhat[] = {"output eye 1", "output eye 2", "feedback eye 1", "feedback eye 2"};
            EXPECT_TRUE(other.outputs[i] == reference.outputs[i]) << kWhat[i % 4] << " of frame " << i / 4;
          }
        }
      }
    }
  }
}

// A constant white input at the defaults: the first frame feeds 0 + (255 x
// 255) >> 8 = 254 into every colour byte, and the full feed never climbs the
// last step, so the picture stays at 254.
TEST(Feedback, WhiteInputSettlesAt254) {
  for (Variant v : kVariants) {
    for (int32_t bpp : {3, 4}) {
      for (bool fast : {true, false}) {
        SCOPED_TRACE(::testing::Message() << nameOf(v) << " x " << bpp << (fast ? " fused" : " straight"));
        EffectInstance instance(v, 9, 5, bpp);
        ASSERT_TRUE(instance.ok());
        Eyes eyes(9, 5, bpp);
        std::fill_n(eyes.in1.data(), eyes.in1.size(), 255);
        std::fill_n(eyes.in2.data(), eyes.in2.size(), 255);
        for (int frame = 0; frame < 3; ++frame) {
          (fast ? runEffect : runEffectStraight)(instance.state(), defaultsOf(v), bpp, eyes.buffers());
          for (const GuardedImage* out : {&eyes.out1, &eyes.out2}) {
            for (std::size_t i = 0; i < out->size(); ++i) {
              const bool alpha = bpp == 4 && i % 4 == 3;
              ASSERT_EQ(out->data()[i], alpha ? 255 : 254) << "frame " << frame << " byte " << i;
            }
          }
          for (const uint8_t* feedback : {instance.state().feedbackEye1.get(), instance.state().feedbackEye2.get()}) {
            for (std::size_t i = 0; i < instance.imageBytes(); ++i) {
              const bool alpha = bpp == 4 && i % 4 == 3;
              ASSERT_EQ(feedback[i], alpha ? 255 : 254) << "frame " << frame << " byte " << i;
            }
          }
        }
      }
    }
  }
}

// With all four feeds at 0 the work image repeats the feedback image, and the
// feedback update composites it with itself at amount 0: "atop" clears the
// colour of 4-byte pixels, "over" keeps 3-byte pixels as they were.
TEST(Feedback, FeedsAtZeroBlackenFourBytePixelsAndFreezeThreeBytePixels) {
  for (Variant v : kVariants) {
    for (int32_t bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << nameOf(v) << " x " << bpp);
      EffectInstance instance(v, 11, 6, bpp);
      ASSERT_TRUE(instance.ok());
      Eyes eyes(11, 6, bpp);
      testsupport::fillEncoded(eyes.in1, 1);
      testsupport::fillEncoded(eyes.in2, 2);
      runEffect(instance.state(), defaultsOf(v), bpp, eyes.buffers());
      const auto before1 = bytesOf(instance.state().feedbackEye1.get(), instance.imageBytes());
      const auto before2 = bytesOf(instance.state().feedbackEye2.get(), instance.imageBytes());

      Values values = defaultsOf(v);
      for (uint32_t i : {param::kFeedRed, param::kFeedGreen, param::kFeedBlue, param::kFeedAlpha}) values[i] = 0.0f;
      values[param::kAlphaMode] = 0.5f;  // alpha fed by 0 too
      runEffect(instance.state(), values, bpp, eyes.buffers());
      auto expected1 = before1, expected2 = before2;
      if (bpp == 4) {
        for (std::size_t i = 0; i < expected1.size(); ++i) {
          if (i % 4 != 3) expected1[i] = expected2[i] = 0;
        }
      }
      EXPECT_TRUE(bytesOf(instance.state().feedbackEye1.get(), instance.imageBytes()) == expected1);
      EXPECT_TRUE(bytesOf(instance.state().feedbackEye2.get(), instance.imageBytes()) == expected2);
    }
  }
}

// "FX Amount" at 0 shows the input unchanged while the feedback keeps evolving
// exactly as at 1.
TEST(Feedback, FxAmountZeroShowsTheInputAndTheFeedbackGoesOn) {
  for (Variant v : kVariants) {
    for (int32_t bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << nameOf(v) << " x " << bpp);
      EffectInstance hidden(v, 13, 5, bpp), shown(v, 13, 5, bpp);
      ASSERT_TRUE(hidden.ok() && shown.ok());
      Eyes hiddenEyes(13, 5, bpp), shownEyes(13, 5, bpp);
      for (Eyes* eyes : {&hiddenEyes, &shownEyes}) {
        testsupport::fillEncoded(eyes->in1, 1);
        testsupport::fillEncoded(eyes->in2, 2);
      }
      Values off = defaultsOf(v);
      off[param::kFxAmount] = 0.0f;
      for (int frame = 0; frame < 3; ++frame) {
        runEffect(hidden.state(), off, bpp, hiddenEyes.buffers());
        runEffect(shown.state(), defaultsOf(v), bpp, shownEyes.buffers());
        EXPECT_EQ(hiddenEyes.out1.bytes(), hiddenEyes.in1.bytes());
        EXPECT_EQ(hiddenEyes.out2.bytes(), hiddenEyes.in2.bytes());
        EXPECT_EQ(bytesOf(hidden.state().feedbackEye1.get(), hidden.imageBytes()),
                  bytesOf(shown.state().feedbackEye1.get(), shown.imageBytes()));
        EXPECT_EQ(bytesOf(hidden.state().feedbackEye2.get(), hidden.imageBytes()),
                  bytesOf(shown.state().feedbackEye2.get(), shown.imageBytes()));
      }
    }
  }
}

}  // namespace
}  // namespace sinewarp
