// The ChromaDepth combine with its colour ramp, and the ChromaDepth split
// with the grey map it fills itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/message.h"
#include "stereo/glasses/glasses.h"
#include "stereo/pixel.h"
#include "tests/glasses/glasses_support.h"
#include "tests/glasses/heap_probe.h"

namespace {

using glassestest::kBlack;
using glassestest::kPaths;
using glassestest::kWhite;
using glassestest::Px;
using testsupport::GuardedImage;
using testsupport::TwoEyeFrame;

// The ramp as the colour tables give it: entry 16 x r + c in row r, column c.
constexpr uint8_t kRampBlue[16][16] = {
    { 19,  19,  20,  21,  22,  22,  23,  24,  24,  24,  24,  24,  23,  23,  22,  21},
    { 21,  21,  21,  21,  22,  22,  23,  23,  23,  23,  23,  23,  23,  22,  22,  22},
    { 22,  22,  23,  23,  23,  24,  24,  24,  24,  24,  23,  23,  23,  23,  23,  23},
    { 22,  22,  22,  21,  20,  19,  18,  17,  17,  15,  15,  14,  14,  13,  13,  12},
    { 12,  11,  11,  11,  11,  11,  11,  11,  11,  12,  12,  12,  12,  11,  11,  11},
    { 11,  11,  11,  11,  10,  10,  10,   9,   9,   8,   8,   8,   7,   7,   7,   7},
    {  6,   6,   6,   6,   6,   6,   6,   6,   6,   6,   6,   6,   6,   6,   6,   7},
    {  7,   8,   8,   9,  10,  11,  12,  13,  15,  17,  20,  23,  27,  32,  37,  43},
    { 49,  55,  61,  68,  74,  79,  85,  91,  96, 101, 106, 111, 116, 121, 126, 131},
    {137, 143, 150, 157, 164, 171, 177, 182, 188, 192, 196, 199, 203, 205, 208, 210},
    {214, 215, 218, 220, 222, 223, 224, 226, 226, 227, 228, 229, 230, 230, 230, 231},
    {230, 230, 229, 227, 226, 225, 223, 222, 221, 220, 218, 218, 218, 217, 217, 217},
    {217, 217, 216, 216, 215, 213, 211, 209, 207, 204, 201, 197, 195, 191, 187, 183},
    {181, 177, 173, 169, 165, 161, 156, 152, 147, 143, 139, 135, 131, 127, 123, 119},
    {115, 112, 108, 104, 100,  96,  92,  88,  83,  78,  74,  70,  66,  61,  58,  53},
    { 49,  45,  42,  38,  34,  32,  29,  27,  24,  22,  21,  21,  20,  19,  19,   0},
};
// Laid out like kRampBlue: rampEntry reads row luma / 16 and column luma % 16 of each of the three
// tables.
constexpr uint8_t kRampGreen[16][16] = {
    {  0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   1,   1,   1,   2,   2,   3},
    {  4,   5,   7,   8,   9,  10,  12,  13,  14,  17,  18,  20,  22,  24,  27,  29},
    { 33,  37,  40,  45,  49,  54,  58,  63,  68,  73,  77,  82,  86,  91,  96, 100},
    {104, 109, 113, 115, 119, 122, 126, 129, 133, 137, 141, 145, 149, 153, 157, 160},
    {163, 166, 170, 174, 178, 183, 188, 193, 199, 205, 210, 215, 218, 221, 223, 224},
    {225, 225, 225, 225, 224, 224, 224, 224, 223, 223, 222, 221, 219, 217, 216, 214},
    {212, 209, 208, 205, 203, 200, 197, 193, 188, 184, 181, 178, 177, 178, 180, 184},
    {189, 194, 199, 203, 206, 209, 209, 208, 206, 203, 201, 199, 197, 197, 197, 199},
    {201, 204, 207, 211, 214, 217, 219, 220, 221, 221, 220, 218, 215, 213, 210, 208},
    {206, 205, 204, 203, 202, 202, 201, 199, 197, 195, 192, 190, 187, 185, 182, 180},
    {177, 175, 172, 170, 167, 164, 161, 158, 154, 150, 146, 141, 137, 132, 127, 122},
    {117, 112, 106, 101,  96,  91,  86,  81,  76,  71,  67,  63,  59,  55,  51,  48},
    { 44,  41,  38,  34,  31,  28,  25,  22,  20,  17,  15,  13,  11,   9,   7,   6},
    {  6,   5,   4,   4,   3,   3,   3,   3,   3,   3,   3,   3,   3,   3,   2,   2},
    {  2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   2,   1,   1,   1,   1,   1},
    {  1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   0,   0},
};
constexpr uint8_t kRampRed[16][16] = {
    { 19,  22,  26,  30,  35,  40,  46,  53,  59,  66,  73,  81,  87,  95, 102, 110},
    {116, 123, 129, 134, 139, 143, 145, 148, 149, 152, 153, 154, 157, 161, 165, 170},
    {176, 183, 190, 196, 203, 209, 214, 218, 221, 223, 224, 224, 223, 222, 220, 218},
    {215, 211, 207, 202, 196, 191, 185, 179, 174, 170, 166, 163, 159, 156, 153, 150},
    {147, 144, 141, 139, 137, 135, 135, 135, 135, 136, 137, 137, 137, 137, 136, 135},
    {133, 132, 130, 128, 126, 123, 121, 118, 115, 112, 109, 105, 102,  97,  94,  89},
    { 85,  81,  77,  73,  69,  65,  61,  56,  52,  47,  43,  39,  36,  34,  33,  32},
    { 32,  33,  33,  34,  35,  35,  34,  33,  31,  30,  28,  27,  25,  24,  23,  23},
    { 22,  21,  20,  18,  17,  16,  15,  13,  12,  11,  10,  10,   9,   9,   9,   9},
    {  9,  10,  10,  11,  11,  11,  11,  11,  11,  11,  11,  10,  10,   9,   9,   8},
    {  8,   8,   8,   7,   7,   7,   7,   8,   8,   8,   8,   8,   8,   8,   8,   8},
    {  8,   8,   8,   8,   8,   8,   8,   8,   7,   7,   6,   6,   6,   6,   6,   6},
    {  6,   6,   6,   6,   5,   5,   5,   5,   5,   4,   4,   4,   4,   3,   3,   3},
    {  3,   3,   3,   3,   3,   3,   3,   3,   2,   2,   2,   2,   2,   2,   2,   2},
    {  2,   2,   2,   2,   2,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1},
    {  1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   0,   0,   0,   0},
};

// The channels are held as int, so the oracle's sums and alpha products below are worked in int
// without wrapping at a byte.
struct Bgr {
  int b, g, r;
};
// Row luma / 16, column luma % 16. For example, luma 40 gives row 2, column 8, whose red is 221 as
// the 512 test asserts. The luma must lie in 0..255 or the indexing leaves the tables.
Bgr rampEntry(int luma) {
  return {kRampBlue[luma / 16][luma % 16], kRampGreen[luma / 16][luma % 16], kRampRed[luma / 16][luma % 16]};
}

// Each entry, and its word as the combine reads it, blue in the low byte.
TEST(ChromaDepthRamp, EveryEntryMatchesTheColourTables) {
  // All 256 lumas are covered, so a single wrong byte anywhere in the routine's ramp fails with
  // its luma traced.
  for (int luma = 0; luma < 256; ++luma) {
    SCOPED_TRACE(luma);
    const Bgr want = rampEntry(luma);
    EXPECT_EQ(stereo::chromaDepthRamp[size_t(luma)].blue, want.b);
    EXPECT_EQ(stereo::chromaDepthRamp[size_t(luma)].green, want.g);
    EXPECT_EQ(stereo::chromaDepthRamp[size_t(luma)].red, want.r);
    // The word packs blue in bits 0-7, green in 8-15 and red in 16-23, with the top byte zero. For
    // example, entry 0 (blue 19, green 0, red 19) must read 0x00130013.
    EXPECT_EQ(stereo::chromaDepthRampWords[size_t(luma)], uint32_t(want.b | want.g << 8 | want.r << 16));
  }
}

// Only the alpha byte changes, so the pixel's luma, and with it the ramp entry it picks, stays the
// same.
constexpr Px withAlpha(Px p, uint8_t a) { return {p.b, p.g, p.r, a}; }

// Each case feeds one pixel per eye into the combine, with the destination stamped ChromaDepth,
// and compares the bytes left in the destination's eye-1 buffer.
TEST(ChromaDepthCombine, WorkedPixels) {
  struct Case {
    const char* what;
    int bytesPerPixel;
    bool alphaFlag;
    bool swapSource;
    Px eye1, eye2;
    std::vector<uint8_t> expected;
  };
  // Black picks entry 0 (19, 0, 19). White reads as luma 254 and picks entry 254 (19, 0, 0). Black
  // with white averages them: red (19 + 0) >> 1 = 9. Where alpha is kept, each entry is weighted
  // by its alpha over 512: 19 x 255 + 19 x 255 = 9690, and 9690 >> 9 = 18. One opaque eye gives 19
  // x 255 >> 9 = 9 and alpha (255 + 0) >> 1 = 127. The weighting is symmetric in the eyes, so
  // swapping the source changes nothing.
  const Case cases[] = {
      {"black, 3 bytes", 3, false, false, kBlack, kBlack, {19, 0, 19}},
      {"black, opaque alpha", 4, false, false, withAlpha(kBlack, 0), kBlack, {19, 0, 19, 255}},
      {"black, alpha kept", 4, true, false, kBlack, kBlack, {18, 0, 18, 255}},
      {"white", 3, false, false, kWhite, kWhite, {19, 0, 0}},
      {"black and white", 3, false, false, kBlack, kWhite, {19, 0, 9}},
      {"black and white, swapped", 3, false, true, kBlack, kWhite, {19, 0, 9}},
      {"transparent", 4, true, false, withAlpha(kBlack, 0), withAlpha(kWhite, 0), {0, 0, 0, 0}},
      {"only the first eye opaque", 4, true, false, kBlack, withAlpha(kWhite, 0), {9, 0, 9, 127}},
      {"only the first eye opaque, swapped", 4, true, true, withAlpha(kWhite, 0), kBlack, {9, 0, 9, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = glassestest::runOnePixel(stereo::combineFromEyesToChromaDepth, c.eye1, c.eye2, c.bytesPerPixel,
                                              c.alphaFlag, c.swapSource, false, stereo::ChromaDepth);
    // Zero is the success answer; the split tests below show -1 as the refusal.
    EXPECT_EQ(out.answer, 0);
    EXPECT_EQ(out.eye1, c.expected);
  }
}

// A frame of 255 pixels holds every luma once: eye 1 luma i at pixel i, eye 2
// luma 254 - i, so each pixel averages two different entries. Rows shorter
// and longer than the routine's runs of 16 pixels.
TEST(ChromaDepthCombine, EveryLumaPicksItsEntry) {
  // The comment on this test relies on byLuma[i] being a pixel whose luma is i.
  const auto& byLuma = glassestest::pixelsByLuma();
  struct Size {
    int w, h;
  };
  for (const auto& path : kPaths) {
    // Every size holds exactly 255 pixels, so index i runs over lumas 0..254 whatever the row
    // length is.
    for (const auto [W, H] : {Size{15, 17}, Size{17, 15}, Size{51, 5}, Size{255, 1}}) {
      SCOPED_TRACE(testing::Message() << path.name << " " << W << "x" << H);
      // The destination is prefilled with 0x5A and guarded, so a pixel the combine skips, or a
      // write past the frame, shows up.
      TwoEyeFrame source(W, H, path.bytesPerPixel), destination(W, H, path.bytesPerPixel, 0x5A);
      for (int i = 0; i < W * H; ++i) {
        // i * 7 wraps in the uint8_t cast, so eye-1 alphas cover many values; eye 2 gets 255 - i,
        // so the two alphas differ at most pixels.
        glassestest::put(source.eye1, i % W, i / W, withAlpha(byLuma[size_t(i)], uint8_t(i * 7)));
        glassestest::put(source.eye2, i % W, i / W, withAlpha(byLuma[size_t(254 - i)], uint8_t(255 - i)));
      }
      // Only the destination record carries the ChromaDepth code here; the split tests stamp the
      // source instead.
      const stereo::MultiFrame src = source.record(), dst = destination.record(stereo::ChromaDepth);
      ASSERT_EQ(stereo::combineFromEyesToChromaDepth(&src, &dst, false, false, path.alphaFlag, path.bytesPerPixel),
                0);
      for (int i = 0; i < W * H; ++i) {
        SCOPED_TRACE(i);
        const Bgr p1 = rampEntry(i), p2 = rampEntry(254 - i);
        // The & 255 repeats the wrap of the uint8_t cast used when the alpha was written.
        const int a1 = (i * 7) & 255, a2 = 255 - i;
        std::vector<uint8_t> want;
        // Where alpha is kept, each entry is weighted by its eye's alpha and the sum is shifted by
        // 9. At i = 0, a1 = 0 and a2 = 255, so blue is (0 + 19 x 255) >> 9 = 9, and alpha is (0 +
        // 255) >> 1 = 127.
        if (path.bytesPerPixel == 4 && path.alphaFlag) {
          want = {uint8_t((p1.b * a1 + p2.b * a2) >> 9), uint8_t((p1.g * a1 + p2.g * a2) >> 9),
                  uint8_t((p1.r * a1 + p2.r * a2) >> 9), uint8_t((a1 + a2) >> 1)};
        } else {
          // Otherwise the plain mean is used, rounded down by the shift; a 4-byte pixel then gets
          // an alpha of 255 whatever the eyes held.
          want = {uint8_t((p1.b + p2.b) >> 1), uint8_t((p1.g + p2.g) >> 1), uint8_t((p1.r + p2.r) >> 1)};
          if (path.bytesPerPixel == 4) want.push_back(255);
        }
        EXPECT_EQ(glassestest::pixelBytes(destination.eye1, i % W, i / W), want);
      }
      // The guard check catches any write before or after the destination's pixel bytes.
      EXPECT_TRUE(destination.guardsIntact());
    }
  }
}

// Two opaque eyes of one luma give the entry, or one below it where alpha is kept,
// where the sum is divided by 512: two entries of 221 give 220.
TEST(ChromaDepthCombine, OpaqueAlphaPathDividesBy512) {
  const auto& byLuma = glassestest::pixelsByLuma();
  ASSERT_EQ(rampEntry(40).r, 221);
  // The trailing 4 and true pick the 4-byte path with alpha kept. Blue 24 gives 24 x 510 >> 9 =
  // 23, and green 68 gives 67, each one below its entry like red.
  const auto out = glassestest::runOnePixel(stereo::combineFromEyesToChromaDepth, byLuma[40], byLuma[40], 4, true);
  EXPECT_EQ(out.eye1, (std::vector<uint8_t>{23, 67, 220, 255}));
}

// The split's oracle: with the depth map flat, eye 1 shows the grey map 8
// pixels to the left, eye 2 9 pixels, clamped to column 0; the grey map is
// the luma of the source's eye-1 buffer.
std::vector<uint8_t> expectedView(const GuardedImage& greySource, const GuardedImage* alphaSource, int eye,
                                  int bytesPerPixel, bool alphaFlag) {
  // The result is laid out as the destination buffer is, row by row, with grey copied into blue,
  // green and red.
  std::vector<uint8_t> out;
  // The eye-1 view is shifted 8 columns and the eye-2 view 9.
  const int shift = eye == 1 ? 8 : 9;
  for (int y = 0; y < greySource.height(); ++y)
    for (int x = 0; x < greySource.width(); ++x) {
      // The max clamps every column left of the shift to column 0. With the shift at 8, columns
      // 0..8 all read column 0.
      const uint8_t grey = uint8_t(stereo::pixelLuma(greySource.pixel(std::max(x - shift, 0), y)));
      out.insert(out.end(), {grey, grey, grey});
      // Alpha comes from the unshifted column x of alphaSource, not from the shifted one that
      // supplies the grey. alphaSource is read only on the 4-byte path with alpha kept.
      if (bytesPerPixel == 4) out.push_back(alphaFlag ? alphaSource->pixel(x, y)[3] : uint8_t(255));
    }
  return out;
}

// On 10 columns the eye-1 shift of 8 leaves only column 9 reading past column 0 (column 1). The
// eye-2 shift of 9 sends every column to column 0.
TEST(ChromaDepthSplit, TenPixelRowOffsets) {
  // Greys 20, 40, ... 200: column c has its own luma.
  TwoEyeFrame source(10, 1, 3), destination(10, 1, 3, 0x5A);
  std::vector<int> columnLuma;
  for (int x = 0; x < 10; ++x) {
    const uint8_t v = uint8_t(20 * (x + 1));
    glassestest::put(source.eye1, x, 0, {v, v, v, 255});
    // The luma is recorded through pixelLuma rather than assumed to be v, so the test does not
    // depend on how a grey's luma is rounded.
    columnLuma.push_back(stereo::pixelLuma(source.eye1.pixel(x, 0)));
  }
  // Here the source carries the ChromaDepth code and the destination is plain, the reverse of the
  // combine tests.
  const stereo::MultiFrame src = source.record(stereo::ChromaDepth), dst = destination.record();
  // With 3 bytes per pixel the true alpha flag has nothing to act on; expectedView adds no alpha
  // byte.
  ASSERT_EQ(stereo::splitFromChromaDepthToEyes(&src, &dst, false, false, true, 3), 0);
  for (int x = 0; x < 10; ++x) {
    SCOPED_TRACE(x);
    const uint8_t eye1 = uint8_t(columnLuma[x < 9 ? 0 : 1]), eye2 = uint8_t(columnLuma[0]);
    EXPECT_EQ(glassestest::pixelBytes(destination.eye1, x, 0), (std::vector<uint8_t>{eye1, eye1, eye1}));
    EXPECT_EQ(glassestest::pixelBytes(destination.eye2, x, 0), (std::vector<uint8_t>{eye2, eye2, eye2}));
  }
}

// Neither swap moves anything: grey and alpha come from the source's eye-1
// buffer, the eye-1 view goes to the destination's eye-1 buffer.
TEST(ChromaDepthSplit, ViewsOnEveryPathAndSwap) {
  struct Size {
    int w, h;
  };
  // The widths straddle runs of 16 (16, 17, 33, 64), include a one-column frame, and reach 4097
  // for a long row.
  for (const Size size : {Size{37, 5}, Size{1, 4}, Size{9, 1}, Size{16, 2}, Size{17, 2}, Size{33, 3}, Size{64, 2},
                          Size{4097, 2}}) {
    for (const auto& path : kPaths) {
      // Bit 0 of swaps sets the source swap and bit 1 the destination swap, so all four
      // combinations run.
      for (int swaps = 0; swaps < 4; ++swaps) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " path " << path.name << " swaps " << swaps);
        TwoEyeFrame source(size.w, size.h, path.bytesPerPixel), destination(size.w, size.h, path.bytesPerPixel);
        glassestest::fillBoth(source);
        const stereo::MultiFrame src = source.record(stereo::ChromaDepth), dst = destination.record();
        ASSERT_EQ(stereo::splitFromChromaDepthToEyes(&src, &dst, swaps & 1, swaps & 2, path.alphaFlag,
                                                     path.bytesPerPixel),
                  0);
        // Both views are built from the source's eye-1 buffer in every swap case. The eye-1 view
        // always goes to eye 1 and the eye-2 view to eye 2.
        EXPECT_EQ(destination.eye1.bytes(),
                  expectedView(source.eye1, &source.eye1, 1, path.bytesPerPixel, path.alphaFlag));
        EXPECT_EQ(destination.eye2.bytes(),
                  expectedView(source.eye1, &source.eye1, 2, path.bytesPerPixel, path.alphaFlag));
        EXPECT_TRUE(destination.guardsIntact());
      }
    }
  }
}

TEST(ChromaDepthSplit, SourceWithoutEye1ReadsEye2) {
  for (bool swapSource : {false, true}) {
    SCOPED_TRACE(swapSource);
    TwoEyeFrame source(12, 3, 4), destination(12, 3, 4);
    glassestest::fillBoth(source);
    stereo::MultiFrame src = source.record(stereo::ChromaDepth);
    // Only the eye-1 pointer is cleared; the record's sizes still describe the frame.
    src.pEye1_FrameData = nullptr;
    const stereo::MultiFrame dst = destination.record();
    ASSERT_EQ(stereo::splitFromChromaDepthToEyes(&src, &dst, swapSource, false, true, 4), 0);
    // With eye 1 gone, both grey and alpha come from the eye-2 buffer, whichever way the source
    // swap is set.
    EXPECT_EQ(destination.eye1.bytes(), expectedView(source.eye2, &source.eye2, 1, 4, true));
    EXPECT_EQ(destination.eye2.bytes(), expectedView(source.eye2, &source.eye2, 2, 4, true));
  }
}

// A destination with one buffer ends holding the eye-2 view, written last.
TEST(ChromaDepthSplit, DestinationWithOneBufferHoldsTheEye2View) {
  // kept names the destination buffer that stays; the other pointer is cleared before the call.
  for (int kept : {1, 2}) {
    for (bool swapDestination : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kept eye " << kept << " swap " << swapDestination);
      TwoEyeFrame source(21, 3, 4), destination(21, 3, 4, 0x5A);
      glassestest::fillBoth(source);
      const stereo::MultiFrame src = source.record(stereo::ChromaDepth);
      stereo::MultiFrame dst = destination.record();
      (kept == 1 ? dst.pEye2_FrameData : dst.pEye1_FrameData) = nullptr;
      // The destination swap is varied too; the single remaining buffer ends with the eye-2 view
      // either way.
      ASSERT_EQ(stereo::splitFromChromaDepthToEyes(&src, &dst, false, swapDestination, true, 4), 0);
      const GuardedImage& written = kept == 1 ? destination.eye1 : destination.eye2;
      const GuardedImage& spared = kept == 1 ? destination.eye2 : destination.eye1;
      EXPECT_EQ(written.bytes(), expectedView(source.eye1, &source.eye1, 2, 4, true));
      // The dropped buffer must still hold only its 0x5A fill.
      EXPECT_EQ(spared.bytes(), std::vector<uint8_t>(spared.size(), 0x5A));
    }
  }
}

// The maps are allocated only for a frame that has pixels: a width or height
// of 0 or less has nothing to split and answers 0, as every other routine
// does; a missing record is refused.
TEST(ChromaDepthSplit, AllocatesTwoMapsOnlyForARealFrame) {
  // answer is what the split must return, and allocations is the change in the heap allocation
  // count over the call.
  struct Case {
    const char* what;
    int width, height;
    bool dropDestination;
    int answer;
    long allocations;
  };
  // A real 4 x 3 frame costs two allocations. Each empty or negative size answers 0 and allocates
  // nothing. A null destination record answers -1, also allocating nothing.
  const Case cases[] = {
      {"4 x 3", 4, 3, false, 0, 2},     {"width 0", 0, 3, false, 0, 0}, {"height 0", 4, 0, false, 0, 0},
      {"width -1", -1, 3, false, 0, 0}, {"height -5", 4, -5, false, 0, 0},
      {"both negative", -65536, -65536, false, 0, 0}, {"no destination record", 4, 3, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoEyeFrame source(4, 3, 4), destination(4, 3, 4, 0x5A);
    glassestest::fillBoth(source);
    const stereo::MultiFrame src = source.record(stereo::ChromaDepth);
    stereo::MultiFrame dst = destination.record();
    // Only the destination's eye-1 size is altered; the cases show that this is the size the split
    // goes by.
    dst.eye1Width = c.width;
    dst.eye1Height = c.height;
    // The recorder is live for the whole call; no case, not even the refusal, may post a message.
    platform::MessageRecorder recorder;
    const long before = glassestest::heapAllocations();
    EXPECT_EQ(stereo::splitFromChromaDepthToEyes(&src, c.dropDestination ? nullptr : &dst, false, false, true, 4),
              c.answer);
    EXPECT_EQ(glassestest::heapAllocations() - before, c.allocations);
    EXPECT_TRUE(recorder.messages().empty());
    // Where no maps were made, the destination must be left exactly as filled.
    if (c.allocations == 0) {
      EXPECT_EQ(destination.eye1.bytes(), std::vector<uint8_t>(destination.eye1.size(), 0x5A));
      EXPECT_EQ(destination.eye2.bytes(), std::vector<uint8_t>(destination.eye2.size(), 0x5A));
    }
  }
}

// Records whose size fields claim INT_MAX x INT_MAX pixels: the maps'
// 2^62 bytes, counted in 64 bits, cannot be had, so the split answers -1
// having written nothing. (In 32 bits the count wraps to 1 byte.)
TEST(ChromaDepthSplit, MapsThatCannotBeAllocatedFailTheSplit) {
  for (const auto& path : kPaths) {
    SCOPED_TRACE(path.name);
    TwoEyeFrame source(2, 2, path.bytesPerPixel), destination(2, 2, path.bytesPerPixel, 0x5A);
    glassestest::fillBoth(source);
    stereo::MultiFrame src = source.record(stereo::ChromaDepth), dst = destination.record();
    // All four size fields of both records claim INT_MAX, so whichever one the split reads, the
    // map size is out of reach.
    for (stereo::MultiFrame* r : {&src, &dst}) r->eye1Width = r->eye1Height = r->eye2Width = r->eye2Height = INT_MAX;
    // before is read only by the check below, which is compiled out in address- and
    // thread-sanitizer builds, hence the attribute.
    [[maybe_unused]] const long before = glassestest::heapAllocations();
    EXPECT_EQ(stereo::splitFromChromaDepthToEyes(&src, &dst, false, false, path.alphaFlag, path.bytesPerPixel), -1);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_GE(glassestest::heapAllocations() - before, 1) << "the refusal must come from the allocation";
#endif
    // The refusal must come before any destination byte is written, and the guards must stay
    // intact.
    EXPECT_EQ(destination.eye1.bytes(), std::vector<uint8_t>(destination.eye1.size(), 0x5A));
    EXPECT_EQ(destination.eye2.bytes(), std::vector<uint8_t>(destination.eye2.size(), 0x5A));
    EXPECT_TRUE(destination.guardsIntact());
  }
}

// Fresh heap blocks hold a known byte while the split runs; the views still
// match the source's lumas, so no unwritten map byte reaches them. The maps
// (67 x 29 = 1943 bytes) are large enough for the poisoning to apply.
TEST(ChromaDepthSplit, NoHeapContentReachesTheViews) {
  constexpr int W = 67, H = 29;
  // Two seeds are used, so a view byte that merely equalled one poison value would still differ
  // under the other.
  for (const uint8_t seed : {uint8_t(0x5A), uint8_t(0xC3)}) {
    for (const auto& path : kPaths) {
      SCOPED_TRACE(testing::Message() << "seed " << int(seed) << " path " << path.name);
      TwoEyeFrame source(W, H, path.bytesPerPixel), destination(W, H, path.bytesPerPixel);
      glassestest::fillBoth(source);
      const stereo::MultiFrame src = source.record(stereo::ChromaDepth), dst = destination.record();
      // The poisoning lasts for this loop body, covering the probe and the split's two map
      // allocations.
      glassestest::PoisonedHeap heap(seed);
      {
        // The probe is as large as one map and confirms that fresh blocks really come back
        // poisoned before the result is trusted; it is released before the split runs.
        const std::unique_ptr<uint8_t[]> probe(new uint8_t[W * H]);
        ASSERT_EQ(std::count(probe.get(), probe.get() + W * H, heap.poisonByte()), W * H) << "heap not poisoned";
      }
      ASSERT_EQ(stereo::splitFromChromaDepthToEyes(&src, &dst, false, false, path.alphaFlag, path.bytesPerPixel),
                0);
      EXPECT_EQ(destination.eye1.bytes(),
                expectedView(source.eye1, &source.eye1, 1, path.bytesPerPixel, path.alphaFlag));
      EXPECT_EQ(destination.eye2.bytes(),
                expectedView(source.eye1, &source.eye1, 2, path.bytesPerPixel, path.alphaFlag));
    }
  }
}

}  // namespace
