// The two byte mixes against their closed forms over every byte pair and
// weight, their lanes against the bytes, and their rows against the bytes at
// awkward lengths, with guard bytes and with the output on either input.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/blend.h"

namespace {

using platform::U16x8;

// floor(num / 256) by division, rounding toward minus infinity by hand.
int floorBy256(int num) { return num >= 0 ? num / 256 : -((-num + 255) / 256); }

// The byte form, and the lane form that takes keep = 256 - w at hand, every
// lane alike.
TEST(Blend256, IsTheFlooredStepFromAToBForEveryByteAndWeight) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int w = 0; w <= 256; ++w) {
        const int expected = a + floorBy256((b - a) * w);
        ASSERT_EQ(platform::blend256(a, b, w), expected) << a << " " << b << " weight " << w;
        const U16x8 kept = platform::blend256(U16x8{} + uint16_t(a), U16x8{} + uint16_t(b), U16x8{} + uint16_t(w),
                                              U16x8{} + uint16_t(256 - w));
        bool everyLane = true;
        for (int k = 0; k < 8; ++k) everyLane = everyLane && kept[k] == expected;
        ASSERT_TRUE(everyLane) << a << " " << b << " weight " << w << ": lane 0 holds " << kept[0];
      }
    }
  }
}

// Nearest integer to num / 255 by comparing distances; 255 is odd, so a tie
// would be a fault of the formula.
int nearestBy255(int num) {
  int k = num / 255;
  const int below = num - k * 255, above = (k + 1) * 255 - num;
  EXPECT_NE(below, above) << "halfway case";
  return above < below ? k + 1 : k;
}

TEST(Mix255, IsTheNearestByteForEveryByteAndWeight) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int w = 0; w <= 255; ++w) {
        ASSERT_EQ(platform::mix255(a, b, w), nearestBy255(a * (255 - w) + b * w)) << a << " " << b << " weight " << w;
      }
    }
  }
}

// Lane k of the first input holds 8 i + k, every other input one value:
// all inputs for every lane.
TEST(BlendLanes, EveryLaneIsTheByteFormula) {
  for (int base = 0; base < 256; base += 8) {
    U16x8 a;
    for (int k = 0; k < 8; ++k) a[k] = static_cast<uint16_t>(base + k);
    for (int b = 0; b < 256; ++b) {
      const U16x8 bs = U16x8{} + static_cast<uint16_t>(b);
      for (int w = 0; w <= 256; ++w) {
        const U16x8 ws = U16x8{} + static_cast<uint16_t>(w);
        const U16x8 blended = platform::blend256(a, bs, ws), mixed = platform::mix255(a, bs, ws);
        const U16x8 kept = platform::blend256(a, bs, ws, 256 - ws);
        for (int k = 0; k < 8; ++k) {
          ASSERT_EQ(blended[k], platform::blend256(a[k], b, w)) << a[k] << " " << b << " weight " << w;
          ASSERT_EQ(kept[k], blended[k]) << a[k] << " " << b << " weight " << w;
          if (w <= 255) {
            ASSERT_EQ(mixed[k], platform::mix255(a[k], b, w)) << a[k] << " " << b << " weight " << w;
          }
        }
      }
    }
  }
}

enum class Formula { Blend256, Mix255 };
enum class Weights { Pattern, PerByte };
enum class Output { Apart, OnA, OnB };

struct RowCase {
  Formula formula;
  Weights weights;
  Output output;
};

std::vector<RowCase> rowCases() {
  std::vector<RowCase> cases;
  for (Formula f : {Formula::Blend256, Formula::Mix255})
    for (Weights w : {Weights::Pattern, Weights::PerByte})
      for (Output o : {Output::Apart, Output::OnA, Output::OnB}) cases.push_back({f, w, o});
  return cases;
}

class BlendRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(BlendRows, MatchBytesAtAwkwardLengthsInsideTheirGuards) {
  const RowCase c = GetParam();
  constexpr int64_t kGuard = 16;
  constexpr uint8_t kGuardByte = 0xA5;
  const uint32_t topWeight = c.formula == Formula::Blend256 ? 256 : 255;
  std::mt19937 random(7);
  for (int64_t n : {0, 1, 7, 8, 9, 4097}) {
    SCOPED_TRACE(n);
    const auto size = static_cast<std::size_t>(n + 2 * kGuard);
    std::vector<uint8_t> a(size), b(size), out(size, kGuardByte);
    std::vector<uint16_t> perByte(static_cast<std::size_t>(n));
    for (auto& v : a) v = static_cast<uint8_t>(random());
    for (auto& v : b) v = static_cast<uint8_t>(random());
    // The ends of the weights and random ones between.
    for (std::size_t j = 0; j < perByte.size(); ++j) {
      perByte[j] = static_cast<uint16_t>(j % 3 == 0 ? random() % (topWeight + 1) : j % 3 == 1 ? 0 : topWeight);
    }
    const U16x8 pattern = {0, 1, 128, static_cast<uint16_t>(topWeight), 255, 17, 200, 3};
    const auto weightOf = [&](int64_t j) -> uint32_t {
      return c.weights == Weights::Pattern ? pattern[j & 7] : perByte[static_cast<std::size_t>(j)];
    };

    std::vector<uint8_t> expected = c.output == Output::OnA ? a : c.output == Output::OnB ? b : out;
    for (int64_t j = 0; j < n; ++j) {
      const uint8_t x = a[static_cast<std::size_t>(kGuard + j)], y = b[static_cast<std::size_t>(kGuard + j)];
      expected[static_cast<std::size_t>(kGuard + j)] =
          c.formula == Formula::Blend256 ? platform::blend256(x, y, weightOf(j)) : platform::mix255(x, y, weightOf(j));
    }
    const std::vector<uint8_t> aBefore = a, bBefore = b;
    std::vector<uint8_t>& target = c.output == Output::OnA ? a : c.output == Output::OnB ? b : out;
    uint8_t* o = target.data() + kGuard;
    const uint8_t *x = a.data() + kGuard, *y = b.data() + kGuard;
    if (c.formula == Formula::Blend256) {
      if (c.weights == Weights::Pattern) platform::blend256Row(o, x, y, pattern, n);
      else platform::blend256Row(o, x, y, perByte.data(), n);
    } else {
      if (c.weights == Weights::Pattern) platform::mix255Row(o, x, y, pattern, n);
      else platform::mix255Row(o, x, y, perByte.data(), n);
    }
    EXPECT_EQ(target, expected);
    // The inputs the output is not on stay as they were.
    if (c.output != Output::OnA) {
      EXPECT_EQ(a, aBefore);
    }
    if (c.output != Output::OnB) {
      EXPECT_EQ(b, bBefore);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BlendRows, ::testing::ValuesIn(rowCases()), [](const auto& info) {
  const RowCase& c = info.param;
  return std::string(c.formula == Formula::Blend256 ? "Blend256" : "Mix255") +
         (c.weights == Weights::Pattern ? "Pattern" : "PerByte") +
         (c.output == Output::Apart ? "Apart" : c.output == Output::OnA ? "OnA" : "OnB");
});

}  // namespace
