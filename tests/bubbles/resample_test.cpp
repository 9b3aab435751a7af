// The resample: source positions truncated and clamped, the three alpha
// rules, and rows whose map is known to be plain copied as they are, against
// the plain resample.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effects/bubbles/resample.h"
#include "tests/bubbles/reference.h"
#include "tests/bubbles/support.h"

namespace bubbles {
namespace {

using testsupport::GuardedImage;

// Keeping source alpha needs processAlpha strictly above 0.5: 0.51 does, and 0.5 itself gives
// Opaque. Three bytes per pixel give None whatever the value.
TEST(Resample, VariantByPixelSizeAndProcessAlpha) {
  EXPECT_EQ(alphaRule(4, 1.0f), AlphaRule::Source);
  EXPECT_EQ(alphaRule(4, 0.51f), AlphaRule::Source);
  EXPECT_EQ(alphaRule(4, 0.5f), AlphaRule::Opaque);
  EXPECT_EQ(alphaRule(4, 0.0f), AlphaRule::Opaque);
  EXPECT_EQ(alphaRule(3, 1.0f), AlphaRule::None);
  EXPECT_EQ(alphaRule(3, 0.0f), AlphaRule::None);
}

// One output pixel, (3, 2) of a 6 x 4 eye, with its map entry set; every
// other entry is the identity.
TEST(Resample, SourcePositionAndAlpha) {
  // Only (3, 2) is moved, so a wrong byte anywhere else shows the resample reading from the wrong
  // place.
  constexpr int32_t W = 6, H = 4, X = 3, Y = 2;
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    WarpPoint entry;
    int xs, ys;  // the source pixel
  };
  // Each expected source follows truncation toward zero, then clamping to columns 0..5 and rows
  // 0..3. Positions far outside the frame land on the clamped edges.
  const Case cases[] = {
      {"not moved", {3.0f, 2.0f}, 3, 2},
      {"truncated, not rounded", {4.9f, 1.2f}, 4, 1},
      {"just below the last pixel", {5.99f, 3.99f}, 5, 3},
      {"-0.5 and -0.99 truncate to 0", {-0.5f, -0.99f}, 0, 0},
      {"left of and above the image: clamped", {-7.0f, -1.5f}, 0, 0},
      {"right of and below it: clamped", {12.9f, 100.0f}, 5, 3},
      {"along the row only", {0.5f, 2.7f}, 0, 2},
      {"along the column only", {3.2f, 0.0f}, 3, 0},
      {"truncated back onto itself", {3.7f, 2.2f}, 3, 2},
      {"not a number reads column 0", {kNaN, 1.0f}, 0, 1},
      {"beyond the 32-bit range", {3e9f, -3e9f}, 5, 0},
  };
  // Each case runs with three and four bytes and on both sides of the threshold: 1.0 gives Source
  // for four bytes, 0.5 gives Opaque.
  for (const int32_t bpp : {3, 4}) {
    for (const float processAlpha : {1.0f, 0.5f}) {
      const AlphaRule rule = alphaRule(bpp, processAlpha);
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << bpp << " bytes, Process Alpha " << processAlpha);
        // The output is pre-filled with 0x77 so an unwritten byte stands out, and the guards catch
        // writes outside the image.
        GuardedImage input(W, H, bpp), output(W, H, bpp, 0x77);
        testsupport::fillEncoded(input, 1);
        std::vector<WarpPoint> map(std::size_t(W) * H);
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) map[std::size_t(y * W + x)] = {float(x), float(y)};
        }
        map[std::size_t(Y * W + X)] = c.entry;
        // Whole-row spans send every pixel through the mapped path.
        const std::vector<RowSpan> spans(H, RowSpan{0, W});
        resampleRows(rule, map.data(), input.data(), output.data(), W, H, 0, H, spans.data());
        EXPECT_TRUE(output.guardsIntact());
        const uint8_t* got = output.pixel(X, Y);
        const uint8_t* source = input.pixel(c.xs, c.ys);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], source[k]) << "byte " << k;
        if (bpp == 4) {
          // Moved needs both coordinates to differ. "along the row only" reads (0, 2), which
          // shares row 2, so the pixel takes its colour from there but keeps its own input alpha.
          const bool moved = c.xs != X && c.ys != Y;
          const uint8_t alpha = rule == AlphaRule::Opaque ? 255 : moved ? source[3] : input.pixel(X, Y)[3];
          EXPECT_EQ(got[3], alpha);
        }
        // The plain map elsewhere gives every other pixel back.
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            if (x == X && y == Y) continue;
            for (int k = 0; k < bpp; ++k) {
              // Under Opaque every other pixel's alpha is 255 rather than its input's.
              const uint8_t expected = k == 3 && rule == AlphaRule::Opaque ? 255 : input.pixel(x, y)[k];
              ASSERT_EQ(output.pixel(x, y)[k], expected) << "(" << x << ", " << y << ") byte " << k;
            }
          }
        }
      }
    }
  }
}

// Maps moved only inside random spans: resampled with those spans, with
// whole rows as spans and by the plain resample, the same bytes.
TEST(Resample, RowsOutsideTheirSpansAreCopied) {
  struct Size {
    int32_t w, h;
  };
  // The fixed seed makes the spans and maps the same on every run. Each call takes one linear
  // congruential step and drops the low 8 bits before reducing.
  uint32_t noise = 7;
  const auto next = [&noise](uint32_t range) {
    noise = noise * 1103515245u + 12345u;
    return (noise >> 8) % range;
  };
  for (const Size size : {Size{1, 1}, Size{7, 3}, Size{33, 9}, Size{64, 5}}) {
    for (const int32_t bpp : {3, 4}) {
      for (const float processAlpha : {1.0f, 0.0f}) {
        SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp << ", Process Alpha "
                                          << processAlpha);
        const int32_t W = size.w, H = size.h;
        GuardedImage input(W, H, bpp);
        testing::fillInput(input, 1, 3);
        std::vector<WarpPoint> map(std::size_t(W) * H);
        std::vector<RowSpan> spans(static_cast<std::size_t>(H));
        for (int y = 0; y < H; ++y) {
          // a and b lie in 0..W and are ordered so that left <= right. They may be equal, giving
          // an empty span, and every fourth row is forced empty.
          const int32_t a = int32_t(next(uint32_t(W) + 1)), b = int32_t(next(uint32_t(W) + 1));
          spans[std::size_t(y)] = y % 4 == 3 ? RowSpan{0, 0} : RowSpan{std::min(a, b), std::max(a, b)};
          for (int x = 0; x < W; ++x) {
            const bool inside = x >= spans[std::size_t(y)].left && x < spans[std::size_t(y)].right;
            // Inside the span, x ranges from -W+0.5 to 2W-0.5 and y from -H-0.25 to 2H-1.25, so
            // many positions fall outside the frame and are clamped. Outside the span the map is
            // the identity, which the narrow call must reproduce by copying.
            map[std::size_t(y * W + x)] = inside ? WarpPoint{float(next(3 * uint32_t(W))) - float(W) + 0.5f,
                                                             float(next(3 * uint32_t(H))) - float(H) - 0.25f}
                                                 : WarpPoint{float(x), float(y)};
          }
        }
        const std::vector<RowSpan> whole(std::size_t(H), RowSpan{0, W});
        const AlphaRule rule = alphaRule(bpp, processAlpha);
        GuardedImage narrow(W, H, bpp), wide(W, H, bpp), plain(W, H, bpp);
        // The narrow spans, the whole rows and the plain resample must agree byte for byte, alpha
        // included.
        resampleRows(rule, map.data(), input.data(), narrow.data(), W, H, 0, H, spans.data());
        resampleRows(rule, map.data(), input.data(), wide.data(), W, H, 0, H, whole.data());
        reference::resamplePlain(bpp, processAlpha, map.data(), input.data(), plain.data(), W, H);
        EXPECT_EQ(narrow.bytes(), plain.bytes());
        EXPECT_EQ(wide.bytes(), plain.bytes());
        EXPECT_TRUE(narrow.guardsIntact() && wide.guardsIntact());
      }
    }
  }
}

}  // namespace
}  // namespace bubbles
