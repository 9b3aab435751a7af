// The luma-keyed passes: their settings, the worked pixel, rotation and
// wrapping, frames wider than 16000 pixels, and which pixels each keying
// variant takes from where.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/painterly/luma.h"
#include "tests/painterly/support.h"

namespace painterly {
namespace {

using testing::Changes;
using testing::with;

// Rotation entries are indexed by a 16-bit turn: entry 0 leaves offsets unrotated and entry 32768
// is the half turn used below.
const platform::SinCosEntry* table() { return platform::sinCosTable(); }

// Each pass reads its settings from the parameter passed as first; with the defaults the dot and
// input passes must come out the same.
TEST(LumaKeySettings, FromTheDefaultsAndTheEnds) {
  for (uint32_t first : {param::kDotSrcZoom, param::kInSrcZoom}) {
    const LumaKeySettings s = lumaKeySettings(testing::defaults(), first);
    EXPECT_EQ(s.band.zoom, 102);
    EXPECT_EQ(s.keyValue, 99);
    EXPECT_EQ(s.band.range, 54);
    EXPECT_EQ(s.band.rangeInverse, 1213);
    EXPECT_EQ(s.alphaMode, 1);
    EXPECT_EQ(s.displace, 102);
    EXPECT_EQ(s.rotationIndex, 0);
    struct Weight {
      int d, z;
    };
    // The zoom weight falls from 101 at key distance 0 to 0 at the band's range of 54.
    for (Weight w : {Weight{0, 101}, {10, 83}, {27, 50}, {53, 1}, {54, 0}}) EXPECT_EQ(zoomAt(s.band, w.d), w.z) << w.d;
  }
  struct Case {
    Changes changes;
    int rotation, alphaMode, keyRange, zoomAtZero;
  };
  // The rotation index wraps modulo 65536: 2/3 lands on 65536, no turn, and 1 on 98304, which
  // wraps to 32768. The alpha mode steps to 1 at 0.5 and to 2 only at exactly 1. Range 0 still
  // keys a band of 1, and full zoom weighs 1024 at distance 0.
  const Case cases[] = {
      {{{"In Src Rot", 2.0f / 3.0f}}, 0, 1, 54, 101},  // 65536 wraps to no rotation
      {{{"In Src Rot", 1.0f}}, 32768, 1, 54, 101},     // a half turn
      {{{"In Lum AMode", 0.49f}}, 0, 0, 54, 101},
      {{{"In Lum AMode", 0.5f}}, 0, 1, 54, 101},
      {{{"In Lum AMode", 0.99f}}, 0, 1, 54, 101},
      {{{"In Lum AMode", 1.0f}}, 0, 2, 54, 101},
      {{{"In Src Range", 0.0f}, {"In Src Zoom", 1.0f}}, 0, 1, 1, 1024},
      {{{"In Src Range", 1.0f}, {"In Src Zoom", 1.0f}}, 0, 1, 255, 1023},
  };
  for (const Case& c : cases) {
    const LumaKeySettings s = lumaKeySettings(with(c.changes), param::kInSrcZoom);
    EXPECT_EQ(s.rotationIndex, c.rotation);
    EXPECT_EQ(s.alphaMode, c.alphaMode);
    EXPECT_EQ(s.band.range, c.keyRange);
    EXPECT_EQ(zoomAt(s.band, 0), c.zoomAtZero);
    // Whatever the range, the weight reaches 0 exactly at the band's edge.
    EXPECT_EQ(zoomAt(s.band, s.band.range), 0);
  }
}

TEST(LumaGeometry, EyeShiftsAreAHundredthOfTheWidth) {
  struct Case {
    int32_t width;
    float left, right;
    int32_t shift1, shift2;
  };
  // Eye centres at the frame's ends shift the eyes by equal and opposite amounts, truncated toward
  // zero: 9 at 1920 wide, 19 at 3840, and none at 15 wide.
  for (const Case& c : {Case{1920, 0.0f, 1.0f, -9, 9}, {384, 0.0f, 1.0f, -1, 1}, {1920, 0.15f, 0.85f, -6, 6},
                        {3840, 0.0f, 1.0f, -19, 19}, {15, 0.0f, 1.0f, 0, 0}}) {
    const LumaGeometry g = lumaGeometry(c.width, 7, c.left, c.right);
    EXPECT_EQ(g.shift[0], c.shift1) << c.width;
    EXPECT_EQ(g.shift[1], c.shift2) << c.width;
    // The centre is the halved width and height, rounded down: 7 rows give row 3.
    EXPECT_EQ(g.centreX, c.width >> 1);
    EXPECT_EQ(g.centreY, 3);
  }
}

// (1000, 600) at 1920 x 1080 with the defaults, keyed at distance 0 (z 101).
TEST(LumaSample, TheWorkedPixel) {
  const LumaGeometry g = lumaGeometry(1920, 1080, 0.0f, 1.0f);
  // Offsets from the centre (960, 540) are scaled by z / 256 after the eye's shift is taken from
  // the column. Eye 1 (shift -9) has 1000 - 960 + 9 = 49, and 49 x 101 >> 8 = 19, so u = 979. Eye
  // 2 (shift 9) has 31 x 101 >> 8 = 12, so u = 972. Both rows give 60 x 101 >> 8 = 23, so v = 563.
  const SamplePoint eye1 = samplePoint(g, table()[0], 101, 1000, 600, 0);
  const SamplePoint eye2 = samplePoint(g, table()[0], 101, 1000, 600, 1);
  EXPECT_EQ(eye1.u, 979);
  EXPECT_EQ(eye1.v, 563);
  EXPECT_EQ(eye2.u, 972);
  EXPECT_EQ(eye2.v, 563);
  // displaceByte moves the first byte toward the second by displace / 1024: 10 + (190 x 102 >> 10)
  // = 28, and -190 x 102 >> 10 floors to -19, giving 181. Displace 1024 gives the second byte and
  // 0 the first.
  EXPECT_EQ(displaceByte(10, 200, 102), 28);
  EXPECT_EQ(displaceByte(200, 10, 102), 181);
  EXPECT_EQ(displaceByte(200, 10, 1024), 10);
  EXPECT_EQ(displaceByte(200, 10, 0), 200);
  // A half turn mirrors the offsets about the centre; z 0 samples the centre.
  const SamplePoint turned = samplePoint(g, table()[32768], 101, 1000, 600, 0);
  EXPECT_EQ(turned.u, 960 - 19);
  EXPECT_EQ(turned.v, 540 - 23);
  // With z 0 every offset scales to nothing, so any rotation entry and either eye land on the
  // centre.
  const SamplePoint centre = samplePoint(g, table()[12345], 0, 17, 1000, 1);
  EXPECT_EQ(centre.u, 960);
  EXPECT_EQ(centre.v, 540);
}

TEST(LumaSample, CoordinatesWrapAroundTheFrame) {
  struct Case {
    int64_t v, n, wrapped;
  };
  // wrapInto maps a coordinate into 0 .. n - 1 as a non-negative modulo, even when it lies several
  // widths out. -59996 in 40000 gives 20004, as the wide-frame test below needs.
  for (const Case& c : {Case{-1, 7, 6}, {7, 7, 0}, {-8, 7, 6}, {17, 7, 3}, {-14, 7, 0}, {3, 7, 3}, {0, 1, 0},
                        {-59996, 40000, 20004}}) {
    EXPECT_EQ(wrapInto(c.v, c.n), c.wrapped) << c.v << " in " << c.n;
  }
  // With z 256 and no rotation, eye 1 of a 20-pixel frame (shift 0) at
  // column 19 samples its own column; scaled by 2 it passes the edge.
  const LumaGeometry g = lumaGeometry(20, 4, 0.5f, 0.5f);
  EXPECT_EQ(samplePoint(g, table()[0], 256, 19, 3, 0).u, 19);
  EXPECT_EQ(samplePoint(g, table()[0], 512, 19, 3, 0).u, 8);   // 10 + 18 wraps to 8
  EXPECT_EQ(samplePoint(g, table()[0], 512, 0, 0, 0).v, 2);    // 2 - 4 wraps to 2
}

// Eye images of W x H pixels: sources, inputs (the copied alphas) and results.
struct LumaFrame {
  // Results start as 7 in every byte, so a byte the pass leaves alone can be told from one it
  // writes. Sources may be 4 bytes a pixel while the eye images are 3.
  LumaFrame(int32_t w, int32_t h, int32_t bpp, int32_t sourceBpp)
      : w(w), h(h), bpp(bpp), sourceBpp(sourceBpp),
        source{std::vector<uint8_t>(std::size_t(w * h * sourceBpp)),
               std::vector<uint8_t>(std::size_t(w * h * sourceBpp))},
        input{std::vector<uint8_t>(std::size_t(w * h * bpp)), std::vector<uint8_t>(std::size_t(w * h * bpp))},
        result{std::vector<uint8_t>(std::size_t(w * h * bpp), 7), std::vector<uint8_t>(std::size_t(w * h * bpp), 7)} {}
  // Aggregate order: sources, source pixel size, results, inputs, matching LumaImages' members.
  LumaImages images() {
    return {{source[0].data(), source[1].data()}, sourceBpp, {result[0].data(), result[1].data()},
            {input[0].data(), input[1].data()}};
  }
  // Rows 0 to h - 1 are run in order, each with the same settings, geometry and rotation entry.
  void run(LumaPass pass, const LumaKeySettings& s, const LumaGeometry& g, platform::SinCosEntry rotation) {
    const LumaImages im = images();
    for (int64_t y = 0; y < h; ++y) lumaKeyRow(pass, s, g, rotation, bpp, im, y);
  }
  int32_t w, h, bpp, sourceBpp;
  std::vector<uint8_t> source[2], input[2], result[2];
};

// Wider than 16000 pixels the rotation's products pass 32 bits: with a half
// turn, zoom 4 and column 39999 of a 40000-pixel frame, c x dx is
// -65536 x 79996. The sample lies at column 20000 - 79996, wrapped: 20004.
TEST(LumaSample, FramesWiderThanSixteenThousandPixels) {
  // The half turn negates the offset and zoom 1 gives z 1024. Column 39999 lies (39999 - 20000) x
  // 4 = 79996 from the centre, is mirrored to 20000 - 79996 = -59996, and wraps to 20004.
  constexpr int32_t W = 40000, H = 3;
  const LumaGeometry g = lumaGeometry(W, H, 0.5f, 0.5f);
  EXPECT_EQ(samplePoint(g, table()[32768], 1024, 39999, 1, 0).u, 20004);
  // Value 0 and range 0 key only luma near 0, so only the zeroed pixel is keyed. Displace 1 makes
  // it take the sample whole, and luma mode 0 gives opaque alpha.
  const Changes changes = {{"In Src Zoom", 1.0f},  {"In Src Val", 0.0f}, {"In Src Range", 0.0f},
                           {"In Lum AMode", 0.0f}, {"In Displace", 1.0f}, {"In Src Rot", 1.0f}};
  const LumaKeySettings s = lumaKeySettings(with(changes), param::kInSrcZoom);
  for (int32_t bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    LumaFrame f(W, H, bpp, bpp);
    for (int e = 0; e < 2; ++e) {
      for (int32_t x = 0; x < W; ++x) {
        for (int32_t y = 0; y < H; ++y) {
          // Each pixel stores its own column in its first two bytes, so a result's bytes name the
          // column it sampled.
          uint8_t* p = &f.source[e][std::size_t((y * W + x) * bpp)];
          p[0] = uint8_t(x);
          p[1] = uint8_t(x >> 8);
          p[2] = uint8_t(40 + y);  // luma at least 4: outside the key
        }
      }
      std::fill_n(&f.source[e][std::size_t((W + 39999) * bpp)], 3, 0);  // (39999, 1): luma 0, inside
    }
    f.input[0] = f.source[0];
    f.input[1] = f.source[1];
    f.run(LumaPass::Input, s, g, table()[s.rotationIndex]);
    for (int e = 0; e < 2; ++e) {
      const uint8_t* r = &f.result[e][std::size_t((W + 39999) * bpp)];
      // Row 1 is the centre row and stays itself, so byte 2 is 40 + 1. Both eyes agree because
      // centres at 0.5 give no eye shift.
      EXPECT_EQ(std::vector<int>(r, r + 3), (std::vector<int>{20004 & 255, 20004 >> 8, 41})) << "eye " << e + 1;
    }
  }
}

// Every variant, closed form: with zoom 0 a keyed pixel samples the centre
// and with displace 1024 it becomes the sample exactly; an unkeyed one
// becomes its own source pixel (copied, in 3-byte frames). Eye 1's sources
// key where x + y is even, eye 2's where x is even.
TEST(LumaVariants, WhichPixelEachEyeTakesAndItsAlpha) {
  // kNone marks 3-byte frames, which have no alpha to check. kBlend expects the sample's alpha, or
  // the untouched 7 when nothing moves.
  enum Rule { kNone, kOpaque, kBlend, kCopy };
  struct Variant {
    LumaPass pass;
    float alphaMode;
    int32_t bpp;
    bool linked;
    Rule alpha1, alpha2;
  };
  // Linked variants key both eyes by eye 1's sources. In the last 4-byte input variant eye 1
  // blends alpha while eye 2 copies its input's.
  const Variant variants[] = {
      {LumaPass::Dot, 0.0f, 4, false, kOpaque, kOpaque},  {LumaPass::Dot, 0.7f, 4, true, kBlend, kBlend},
      {LumaPass::Dot, 1.0f, 4, false, kCopy, kCopy},      {LumaPass::Input, 0.0f, 4, false, kOpaque, kOpaque},
      {LumaPass::Input, 0.7f, 4, true, kBlend, kBlend},   {LumaPass::Input, 1.0f, 4, true, kBlend, kCopy},
      {LumaPass::Dot, 0.0f, 3, false, kNone, kNone},      {LumaPass::Dot, 0.7f, 3, false, kNone, kNone},
      {LumaPass::Dot, 1.0f, 3, false, kNone, kNone},      {LumaPass::Input, 0.0f, 3, false, kNone, kNone},
      {LumaPass::Input, 0.7f, 3, false, kNone, kNone},    {LumaPass::Input, 1.0f, 3, false, kNone, kNone},
  };
  // cx and cy are the centre lumaGeometry gives for 5 x 3: 5 >> 1 and 3 >> 1.
  constexpr int32_t W = 5, H = 3, cx = 2, cy = 1;
  for (const Variant& v : variants) {
    for (float displace : {1.0f, 0.0f}) {
      SCOPED_TRACE(::testing::Message() << (v.pass == LumaPass::Dot ? "dot" : "input") << " pass, alpha mode "
                                        << v.alphaMode << ", " << v.bpp << " bytes, displace " << displace);
      const bool dot = v.pass == LumaPass::Dot;
      // The dot pass always reads 4-byte sources; the input pass reads sources the frame's own
      // size.
      const int32_t sourceBpp = dot ? 4 : v.bpp;
      LumaFrame f(W, H, v.bpp, sourceBpp);
      const auto keyed = [](int e, int x, int y) { return e == 0 ? (x + y) % 2 == 0 : x % 2 == 0; };
      for (int e = 0; e < 2; ++e) {
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            // Greys of luma about g: 100 .. 114 lie in the band 99 +- 54, 200 .. 214 above it.
            const auto g = uint8_t((keyed(e, x, y) ? 100 : 200) + x + 5 * y);
            uint8_t* s = &f.source[e][std::size_t((y * W + x) * sourceBpp)];
            for (int k = 0; k < 3; ++k) s[k] = g;
            // Source alphas differ by eye and pixel, so an expected alpha shows which pixel it
            // came from.
            if (sourceBpp == 4) s[3] = uint8_t(30 * (e + 1) + x + 5 * y);
            uint8_t* in = &f.input[e][std::size_t((y * W + x) * v.bpp)];
            // Dot inputs get bytes of their own, so a copied alpha differs from a sampled one;
            // input-pass inputs are the sources themselves.
            if (dot) {
              for (int k = 0; k < v.bpp; ++k) in[k] = uint8_t(150 + 40 * e + x + 5 * y);
            } else {
              std::copy_n(s, v.bpp, in);
            }
          }
        }
      }
      // Each row lists one pass's settings in the order the values below assign them.
      const char* const passRows[2][6] = {
          {"Dot Src Zoom", "Dot Src Val", "Dot Src Range", "Dot Lum AMode", "Dot Displace", "Dot Src Rot"},
          {"In Src Zoom", "In Src Val", "In Src Range", "In Lum AMode", "In Displace", "In Src Rot"}};
      const auto& rows = passRows[dot ? 0 : 1];
      // Zoom 0 sends every keyed sample to the centre, whatever the rotation.
      const testing::Values values =
          with({{rows[0], 0.0f}, {rows[1], 0.39f}, {rows[2], 0.21f}, {rows[3], v.alphaMode}, {rows[4], displace},
                {rows[5], 0.4f}});
      const LumaKeySettings s = lumaKeySettings(values, dot ? param::kDotSrcZoom : param::kInSrcZoom);
      f.run(v.pass, s, lumaGeometry(W, H, 0.0f, 1.0f), table()[s.rotationIndex]);

      for (int e = 0; e < 2; ++e) {
        const Rule alpha = e == 0 ? v.alpha1 : v.alpha2;
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            // Linked keying decides both eyes from eye 1's pattern.
            const bool inside = keyed(v.linked ? 0 : e, x, y);
            const uint8_t* own = &f.source[e][std::size_t((y * W + x) * sourceBpp)];
            const uint8_t* centre = &f.source[e][std::size_t((cy * W + cx) * sourceBpp)];
            const uint8_t* target = inside ? centre : own;
            const uint8_t* r = &f.result[e][std::size_t((y * W + x) * v.bpp)];
            // Displace 1 writes the target everywhere. Displace 0 leaves the 7s, except that
            // unkeyed pixels of 3-byte frames are copied from their own source.
            const bool moves = displace == 1.0f || (v.bpp == 3 && !inside);  // 3-byte unkeyed pixels copy
            for (int k = 0; k < 3; ++k) {
              ASSERT_EQ(r[k], moves ? target[k] : 7) << "eye " << e + 1 << " (" << x << ", " << y << ") byte " << k;
            }
            if (v.bpp == 3) continue;
            const uint8_t inputAlpha = f.input[e][std::size_t((y * W + x) * 4 + 3)];
            // Copied alpha comes from the input image, not the source, even for a keyed pixel.
            const int expectedAlpha = alpha == kOpaque ? 255 : alpha == kCopy ? inputAlpha : moves ? target[3] : 7;
            ASSERT_EQ(r[3], expectedAlpha) << "eye " << e + 1 << " (" << x << ", " << y << ") alpha";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace painterly
