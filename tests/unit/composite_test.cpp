// The constant-alpha composite against an exact rational reference, over every
// pair of byte values.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/composite.h"
#include "shell/eye_mix.h"

namespace {

using platform::AlphaType;

// Nearest integer to num / den, found by comparing distances; den is odd so a
// tie would be a fault of the formula, not of rounding.
int nearest(int64_t num, int64_t den) {
  int64_t k = num / den;
  const int64_t below = num - k * den;        // distance to k (times den)
  const int64_t above = (k + 1) * den - num;  // distance to k + 1
  EXPECT_NE(below, above) << "halfway case";
  if (above < below) ++k;
  return static_cast<int>(k);
}

// The published rules with a1 = alphaA / 255 and a2 = alphaB / 255, over 65025.
int reference(AlphaType type, int a1, int a2, int A, int B) {
  switch (type) {
    case AlphaType::Over:
      return nearest(int64_t{a1} * 255 * A + int64_t{255 - a1} * a2 * B, 65025);
    case AlphaType::ATop:
      return nearest(int64_t{a1} * a2 * A + int64_t{255 - a1} * a2 * B, 65025);
    case AlphaType::Plus:
      return std::min(255, nearest((int64_t{a1} * A + int64_t{a2} * B) * 255, 65025));
  }
  return -1;
}

enum class Alias { None, DestinationIsA, DestinationIsB };

struct Case {
  int amount;
  AlphaType type;
  int bytesPerPixel;
  Alias alias;
};

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (int amount : {0, 1, 127, 128, 254, 255})
    for (AlphaType type : {AlphaType::Over, AlphaType::ATop, AlphaType::Plus})
      for (int bpp : {3, 4})
        for (Alias alias : {Alias::None, Alias::DestinationIsA, Alias::DestinationIsB}) cases.push_back({amount, type, bpp, alias});
  return cases;
}

class CompositeFrames : public ::testing::TestWithParam<Case> {};

TEST_P(CompositeFrames, MatchesExactReferenceForEveryBytePair) {
  const Case c = GetParam();
  // 256 x 256 pixels: every (A, B) pair in every colour byte; odd alpha bytes.
  constexpr int W = 256, H = 256;
  const int bpp = c.bytesPerPixel;
  std::vector<uint8_t> a(W * H * bpp), b(W * H * bpp), d(W * H * bpp, 0x5A);
  for (int i = 0; i < W * H; ++i) {
    for (int k = 0; k < 3; ++k) {
      a[i * bpp + k] = static_cast<uint8_t>(i & 255);
      b[i * bpp + k] = static_cast<uint8_t>(i >> 8);
    }
    if (bpp == 4) {
      a[i * 4 + 3] = static_cast<uint8_t>(i * 7);
      b[i * 4 + 3] = static_cast<uint8_t>(i * 13);
    }
  }
  const std::vector<uint8_t> originalA = a, originalB = b;
  uint8_t* dst = c.alias == Alias::DestinationIsA ? a.data() : c.alias == Alias::DestinationIsB ? b.data() : d.data();
  shell::compositeFrames(dst, a.data(), b.data(), W, H, bpp, c.amount, c.type);

  // Three-byte pixels always composite with "over"; a destination that is
  // source B has been overwritten by source A before the composite.
  const AlphaType effective = bpp == 3 ? AlphaType::Over : c.type;
  for (int i = 0; i < W * H; ++i) {
    const int A = originalA[i * bpp];
    const int B = c.alias == Alias::DestinationIsB ? A : originalB[i * bpp];
    const int expected = reference(effective, 255 - c.amount, c.amount, A, B);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(dst[i * bpp + k], expected) << "A=" << A << " B=" << B << " byte " << k;
    }
    if (bpp == 4) {
      ASSERT_EQ(dst[i * 4 + 3], originalA[i * 4 + 3]) << "alpha keeps source A's";
    }
  }
  if (c.alias != Alias::DestinationIsA) {
    EXPECT_EQ(a, originalA) << "source A is only read";
  }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  const char* type = c.type == AlphaType::Over ? "over" : c.type == AlphaType::ATop ? "atop" : "plus";
  const char* alias = c.alias == Alias::None ? "" : c.alias == Alias::DestinationIsA ? "_dstIsA" : "_dstIsB";
  return std::string(type) + "_amount" + std::to_string(c.amount) + "_bpp" + std::to_string(c.bytesPerPixel) + alias;
}

INSTANTIATE_TEST_SUITE_P(AllTypesAmountsAndSizes, CompositeFrames, ::testing::ValuesIn(allCases()), caseName);

TEST(CompositeFrames, WorkedValues) {
  // Amount 128, A = 200, B = 100, three bytes: 127/255 x 200 + (128/255)^2 x 100 = 124.80.
  uint8_t a[3] = {200, 200, 200}, b[3] = {100, 100, 100}, d[3] = {};
  shell::compositeFrames(d, a, b, 1, 1, 3, 128, AlphaType::ATop);
  EXPECT_EQ(d[0], 125);
  // Amount 0, four bytes, atop: black colour bytes, alpha from source A.
  uint8_t a4[4] = {10, 20, 30, 40}, b4[4] = {50, 60, 70, 80}, d4[4] = {};
  shell::compositeFrames(d4, a4, b4, 1, 1, 4, 0, AlphaType::ATop);
  EXPECT_EQ((std::vector<uint8_t>(d4, d4 + 4)), (std::vector<uint8_t>{0, 0, 0, 40}));
}

TEST(CompositeFrames, RefusesWhatNoCallerPasses) {
  uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {}, d[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  for (int bpp : {0, 2, 5}) shell::compositeFrames(d, a, b, 1, 1, bpp, 100, AlphaType::Plus);
  for (int amount : {-1, 256}) shell::compositeFrames(d, a, b, 1, 1, 4, amount, AlphaType::Plus);
  for (uint8_t v : d) EXPECT_EQ(v, 9);
}

}  // namespace

namespace {

// The "FX Amount" mix: round(((255 - a) x A + a x B) / 255) on the colour
// bytes, the unprocessed eye's alpha, whichever image the destination is.
class FxAmountMix : public ::testing::TestWithParam<Case> {};

TEST_P(FxAmountMix, MatchesExactReferenceForEveryBytePair) {
  const Case c = GetParam();
  constexpr int W = 256, H = 256;
  const int bpp = c.bytesPerPixel;
  std::vector<uint8_t> a(W * H * bpp), b(W * H * bpp), d(W * H * bpp, 0x5A);
  for (int i = 0; i < W * H; ++i) {
    for (int k = 0; k < bpp; ++k) {
      a[i * bpp + k] = static_cast<uint8_t>(k == 3 ? i * 7 : i & 255);
      b[i * bpp + k] = static_cast<uint8_t>(k == 3 ? i * 13 : i >> 8);
    }
  }
  const std::vector<uint8_t> originalA = a, originalB = b;
  uint8_t* dst = c.alias == Alias::DestinationIsA ? a.data() : c.alias == Alias::DestinationIsB ? b.data() : d.data();
  shell::mixFxAmount(dst, a.data(), b.data(), W, H, bpp, c.amount);
  for (int i = 0; i < W * H; ++i) {
    for (int k = 0; k < bpp; ++k) {
      const int A = originalA[i * bpp + k], B = originalB[i * bpp + k];
      const int expected = k == 3 ? A : nearest(int64_t{255 - c.amount} * A + int64_t{c.amount} * B, 255);
      ASSERT_EQ(dst[i * bpp + k], expected) << "A=" << A << " B=" << B << " byte " << k;
    }
  }
}

std::vector<Case> mixCases() {
  std::vector<Case> cases;
  for (const Case& c : allCases()) {
    if (c.type == AlphaType::Over) cases.push_back(c);  // the mix has no composite type
  }
  return cases;
}

std::string mixCaseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  const char* alias = c.alias == Alias::None ? "" : c.alias == Alias::DestinationIsA ? "_dstIsUnprocessed" : "_dstIsEffected";
  return "amount" + std::to_string(c.amount) + "_bpp" + std::to_string(c.bytesPerPixel) + alias;
}

INSTANTIATE_TEST_SUITE_P(AmountsSizesAndAliases, FxAmountMix, ::testing::ValuesIn(mixCases()), mixCaseName);

TEST(FxAmountMix, WeightIsTruncatedInSinglePrecision) {
  EXPECT_EQ(shell::fxAmountWeight(1.0f), 255);
  EXPECT_EQ(shell::fxAmountWeight(0.0f), 0);
  EXPECT_EQ(shell::fxAmountWeight(0.5f), 127);
  EXPECT_EQ(shell::fxAmountWeight(0.2f), 51);  // 255 x 0.2f rounds to 51.0 in single precision
}

}  // namespace
