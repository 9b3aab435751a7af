// doMix: the worked blends, the copies at the ends of the amount, aliasing,
// and the vector rows against the per-byte formula at any team size.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "shell/eye_mix.h"
#include "tests/painterly/support.h"
#include "tests/support/team.h"

namespace {

using testsupport::GuardedImage;
using Pixel = std::vector<int>;

enum class Alias { None, DestinationIsFirst, DestinationIsSecond };

struct Case {
  int bpp;
  int amount;
  Pixel first, second, expected;
};

// One pixel blended on its own and at every position of a 19-pixel row (the
// vector body and its tail), with every aliasing.
TEST(DoMix, WorkedPixels) {
  const Case cases[] = {
      {3, 128, {100, 100, 100}, {99, 99, 99}, {99, 99, 99}},
      {3, 128, {99, 99, 99}, {100, 100, 100}, {99, 99, 99}},
      {3, 254, {0, 0, 0}, {255, 255, 255}, {253, 253, 253}},
      {3, 254, {255, 255, 255}, {0, 0, 0}, {1, 1, 1}},
      {4, 128, {10, 20, 30, 40}, {110, 120, 130, 200}, {49, 59, 69, 102}},  // t = 100
      {4, 254, {10, 20, 30, 40}, {110, 120, 130, 0}, {10, 20, 30, 40}},     // t = 0
      {4, 254, {10, 20, 30, 40}, {110, 120, 130, 255}, {108, 118, 128, 252}},  // t = 253
      // Amount 0 is the first source, 255 and more the second, alpha included.
      {3, 0, {7, 200, 13}, {250, 1, 99}, {7, 200, 13}},
      {4, 0, {7, 200, 13, 0}, {250, 1, 99, 255}, {7, 200, 13, 0}},
      {4, 255, {7, 200, 13, 90}, {250, 1, 99, 0}, {250, 1, 99, 0}},
      {3, 300, {7, 200, 13}, {250, 1, 99}, {250, 1, 99}},
      {4, 300, {7, 200, 13, 90}, {250, 1, 99, 30}, {250, 1, 99, 30}},
      // Amounts below 0 count as 0.
      {4, -5, {7, 200, 13, 90}, {250, 1, 99, 30}, {7, 200, 13, 90}},
  };
  constexpr int kWidth = 19;
  for (const Case& c : cases) {
    for (Alias alias : {Alias::None, Alias::DestinationIsFirst, Alias::DestinationIsSecond}) {
      SCOPED_TRACE(::testing::Message() << c.bpp << " bytes, amount " << c.amount << ", alias " << int(alias));
      GuardedImage first(kWidth, 1, c.bpp), second(kWidth, 1, c.bpp), out(kWidth, 1, c.bpp, 0x5A);
      for (int x = 0; x < kWidth; ++x) {
        for (int k = 0; k < c.bpp; ++k) {
          first.pixel(x, 0)[k] = uint8_t(c.first[k]);
          second.pixel(x, 0)[k] = uint8_t(c.second[k]);
        }
      }
      uint8_t* dst = alias == Alias::DestinationIsFirst    ? first.data()
                     : alias == Alias::DestinationIsSecond ? second.data()
                                                           : out.data();
      shell::doMix(dst, first.data(), second.data(), kWidth, 1, c.bpp, c.amount);
      // A destination that is the second source first receives the first
      // source, so it ends as the first source whatever the amount.
      const Pixel& expected = alias == Alias::DestinationIsSecond ? c.first : c.expected;
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(Pixel(dst + x * c.bpp, dst + (x + 1) * c.bpp), expected) << "pixel " << x;
      }
      EXPECT_TRUE(first.guardsIntact() && second.guardsIntact() && out.guardsIntact());
    }
  }
}

// The signed form: first + (((second - first) x t) >> 8).
uint8_t signedBlend(int first, int second, int t) { return uint8_t(first + (((second - first) * t) >> 8)); }

TEST(DoMix, MatchesThePerByteFormulaOnAnyNumberOfThreads) {
  std::mt19937 random(7);
  for (int bpp : {3, 4}) {
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {15, 7}, {161, 120}}) {
      GuardedImage first(w, h, bpp), second(w, h, bpp);
      for (std::size_t i = 0; i < first.size(); ++i) {
        first.data()[i] = uint8_t(random());
        second.data()[i] = uint8_t(random());
      }
      for (int amount : {1, 77, 128, 254}) {
        std::vector<uint8_t> expected(first.size());
        for (int p = 0; p < w * h; ++p) {
          const uint8_t* a = first.data() + p * bpp;
          const uint8_t* b = second.data() + p * bpp;
          const int t = bpp == 4 ? (amount * b[3]) >> 8 : amount;
          for (int k = 0; k < bpp; ++k) expected[std::size_t(p * bpp + k)] = signedBlend(a[k], b[k], t);
        }
        for (int threads : {1, 3, 8}) {
          SCOPED_TRACE(::testing::Message() << bpp << " bytes " << w << " x " << h << " amount " << amount << ", "
                                            << threads << " threads");
          GuardedImage out(w, h, bpp, 0x5A);
          GuardedImage inPlace = second;  // blended into the second source, as the painterly frame does
          testsupport::withTeam(threads, [&] {
            shell::doMix(out.data(), first.data(), second.data(), w, h, bpp, amount);
            shell::doMixBlend(inPlace.data(), first.data(), inPlace.data(), w, h, bpp, amount);
          });
          EXPECT_EQ(out.bytes(), expected);
          EXPECT_EQ(inPlace.bytes(), expected);
          EXPECT_TRUE(out.guardsIntact() && inPlace.guardsIntact());
        }
      }
    }
  }
}

// No caller passes other pixel sizes or empty images: nothing is touched.
TEST(DoMix, OtherPixelSizesAndEmptySizesTouchNothing) {
  GuardedImage first(4, 2, 4, 10), second(4, 2, 4, 200), out(4, 2, 4, 0x5A);
  const std::vector<uint8_t> untouched = out.bytes();
  for (int bpp : {0, 1, 2, 5}) shell::doMix(out.data(), first.data(), second.data(), 4, 2, bpp, 128);
  shell::doMix(out.data(), first.data(), second.data(), 0, 2, 4, 128);
  shell::doMix(out.data(), first.data(), second.data(), 4, -1, 4, 255);
  EXPECT_EQ(out.bytes(), untouched);
  EXPECT_TRUE(out.guardsIntact());
}

}  // namespace
