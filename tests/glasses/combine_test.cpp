// The eight colour-glasses combiners: their worked pixels, every luma pair
// against the colour table, the alpha byte, the code switch of red-green and
// red-blue, the buffers they use, and combine-then-split round trips.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "stereo/glasses/glasses.h"
#include "stereo/pixel.h"
#include "tests/glasses/glasses_support.h"

namespace {

using glassestest::kBlack;
using glassestest::kPaths;
using glassestest::kWhite;
using glassestest::Px;
using stereo::LayoutRoutine;
using testsupport::TwoEyeFrame;
using namespace stereo;

// White and grey are used across the cases; their lumas, 254 and 128, show in the red-cyan and
// single-buffer results.
constexpr Px kGrey130{130, 130, 130, 255};  // luma 128
constexpr Px kLuma1{4, 0, 0, 255};
constexpr Px kLuma4{14, 0, 0, 255};

constexpr Px withAlpha(Px p, uint8_t a) { return {p.b, p.g, p.r, a}; }

// One pixel per eye goes through routine with destinationCode stamped on the destination. expected
// holds the destination's eye-1 bytes as blue, green, red, plus alpha on the 4-byte path.
struct Case {
  const char* what;
  LayoutRoutine routine;
  int32_t destinationCode;
  int bytesPerPixel;
  bool alphaFlag;
  bool swapSource;
  Px eye1, eye2;
  std::vector<uint8_t> expected;
};

// White reads as luma 254, so red-cyan puts eye 1's luma in red and eye 2's in blue and green.
// Sepia with both white gives (254 + 20 x 254) / 275 = 19, 67 x 254 / 321 = 53 and 113 x 254 / 367
// = 78. Amber with alpha kept and t = 255 gives blue 254 x 255 mod 256 = 2, green 69 x 2 = 138 and
// red -240 mod 256 = 16. Red-green and red-blue switch to (l2, l2, l1) only for codes 1047 and
// 1014 respectively; any other code keeps the first colours.
TEST(GlassesCombine, WorkedPixels) {
  const Case cases[] = {
      {"red-cyan", combineFromEyesToRedCyan, RedCyan, 3, false, false, kWhite, kBlack, {0, 0, 254}},
      {"red-cyan, eyes swapped", combineFromEyesToRedCyan, RedCyan, 3, false, true, kWhite, kBlack, {254, 254, 0}},
      {"yellow-blue", combineFromEyesToYellowBlue, YellowBlue, 3, false, false, kWhite, kBlack, {0, 254, 254}},
      {"light-yellow-lilac", combineFromEyesToLightYellowLilac, LightYellowLilac, 3, false, false, kBlack, kWhite,
       {254, 0, 0}},
      {"sepia, both white", combineFromEyesToSepiaBlue, SepiaBlue, 3, false, false, kWhite, kWhite, {19, 53, 78}},
      {"sepia, white and black", combineFromEyesToSepiaBlue, SepiaBlue, 3, false, false, kWhite, kBlack, {0, 0, 0}},
      {"sepia, black and white", combineFromEyesToSepiaBlue, SepiaBlue, 3, false, false, kBlack, kWhite,
       {18, 52, 77}},
      {"amber, both white", combineFromEyesToAmberBlue, AmberBlue, 3, false, false, kWhite, kWhite, {254, 118, 240}},
      {"amber, luma 1", combineFromEyesToAmberBlue, AmberBlue, 3, false, false, kLuma1, kBlack, {0, 69, 136}},
      {"amber, luma 4", combineFromEyesToAmberBlue, AmberBlue, 3, false, false, kLuma4, kBlack, {0, 20, 32}},
      {"amber opaque alpha", combineFromEyesToAmberBlue, AmberBlue, 4, false, false, kWhite, kWhite, {254, 118, 240, 255}},
      {"amber alpha kept, opaque", combineFromEyesToAmberBlue, AmberBlue, 4, true, false, kWhite, kWhite,
       {2, 138, 16, 255}},
      {"amber alpha kept, transparent", combineFromEyesToAmberBlue, AmberBlue, 4, true, false, withAlpha(kWhite, 0),
       withAlpha(kWhite, 0), {0, 0, 0, 0}},
      {"amber alpha kept, t 128 and even lumas", combineFromEyesToAmberBlue, AmberBlue, 4, true, false,
       withAlpha(kWhite, 128), withAlpha(kGrey130, 129), {0, 0, 0, 128}},
      {"green-purple, both white", combineFromEyesToGreenPurple, GreenPurple, 3, false, false, kWhite, kWhite,
       {167, 120, 140}},
      {"green-purple, white and black", combineFromEyesToGreenPurple, GreenPurple, 3, false, false, kWhite, kBlack,
       {73, 86, 18}},
      {"green-purple, black and white", combineFromEyesToGreenPurple, GreenPurple, 3, false, false, kBlack, kWhite,
       {94, 33, 121}},
      {"green-purple, both grey", combineFromEyesToGreenPurple, GreenPurple, 3, false, false, kGrey130, kGrey130,
       {84, 60, 70}},
      {"green-purple, both black", combineFromEyesToGreenPurple, GreenPurple, 3, false, false, kBlack, kBlack,
       {0, 0, 0}},
      {"green-purple ignores code 1047", combineFromEyesToGreenPurple, 1047, 3, false, false, kWhite, kBlack,
       {73, 86, 18}},
      {"red-green 1046, white and black", combineFromEyesToRedGreen, 1046, 3, false, false, kWhite, kBlack,
       {0, 0, 254}},
      {"red-green 1046, black and white", combineFromEyesToRedGreen, 1046, 3, false, false, kBlack, kWhite,
       {0, 254, 0}},
      {"red-green 1047, white and black", combineFromEyesToRedGreen, 1047, 3, false, false, kWhite, kBlack,
       {0, 0, 254}},
      {"red-green 1047, black and white", combineFromEyesToRedGreen, 1047, 3, false, false, kBlack, kWhite,
       {254, 254, 0}},
      {"red-green 1009 keeps its colours", combineFromEyesToRedGreen, 1009, 3, false, false, kBlack, kWhite,
       {0, 254, 0}},
      {"red-green 1014 keeps its colours", combineFromEyesToRedGreen, 1014, 3, false, false, kBlack, kWhite,
       {0, 254, 0}},
      {"red-green 1046, eyes swapped", combineFromEyesToRedGreen, 1046, 3, false, true, kWhite, kBlack,
       {0, 254, 0}},
      {"red-green 1047 where alpha is kept", combineFromEyesToRedGreen, 1047, 4, true, false, kBlack, withAlpha(kWhite, 0),
       {254, 254, 0, 127}},
      {"red-blue 1013, black and white", combineFromEyesToRedBlue, 1013, 3, false, false, kBlack, kWhite,
       {254, 0, 0}},
      {"red-blue 1013, white and black", combineFromEyesToRedBlue, 1013, 3, false, false, kWhite, kBlack,
       {0, 0, 254}},
      {"red-blue 1014, black and white", combineFromEyesToRedBlue, 1014, 3, false, false, kBlack, kWhite,
       {254, 254, 0}},
      {"red-blue 1047 keeps its colours", combineFromEyesToRedBlue, 1047, 3, false, false, kBlack, kWhite,
       {254, 0, 0}},
      {"red-blue Undefined keeps its colours", combineFromEyesToRedBlue, Undefined, 4, false, false, kBlack, kWhite,
       {254, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = glassestest::runOnePixel(c.routine, c.eye1, c.eye2, c.bytesPerPixel, c.alphaFlag, c.swapSource,
                                              false, c.destinationCode);
    // Each routine answers 0 for a single-pixel frame on every path.
    EXPECT_EQ(out.answer, 0);
    EXPECT_EQ(out.eye1, c.expected);
    // The eye-2 buffer keeps its 0x5A fill, so a combine writes only the one buffer it chooses.
    EXPECT_EQ(out.eye2, std::vector<uint8_t>(size_t(c.bytesPerPixel), 0x5A)) << "the other eye is never touched";
  }
}

// The remainder is kept in 0..255 for negative products, which the amber formula produces. For
// example, -120 x 1 gives 136.
int mod256(int v) { return ((v % 256) + 256) % 256; }

// Every pair of lumas, against the colour table as written: pixel (x, y) of a
// 255 x 255 frame has luma x in eye 1 and luma y in eye 2, and alphas that
// vary over the frame.
TEST(GlassesCombine, EveryLumaPairFollowsTheColourTable) {
  using Formula = std::array<int, 3> (*)(int l1, int l2, int t, bool keepsAlpha);
  // formula returns blue, green, red for lumas l1 and l2, the mean alpha t, and whether alpha is
  // kept; only the amber formula uses the last two.
  struct Family {
    const char* name;
    LayoutRoutine routine;
    int32_t code;
    Formula formula;
  };
  // RedGreen and RedBlue appear twice each with different codes, since the destination code
  // selects their colours.
  const Family families[] = {
      {"RedCyan", combineFromEyesToRedCyan, 1018,
       [](int l1, int l2, int, bool) { return std::array<int, 3>{l2, l2, l1}; }},
      {"YellowBlue", combineFromEyesToYellowBlue, 1026,
       [](int l1, int l2, int, bool) { return std::array<int, 3>{l2, l1, l1}; }},
      {"LightYellowLilac", combineFromEyesToLightYellowLilac, 1041,
       [](int l1, int l2, int, bool) { return std::array<int, 3>{l2, l1, l1}; }},
      {"SepiaBlue", combineFromEyesToSepiaBlue, 1031,
       [](int l1, int l2, int, bool) {
         // These are integer divisions, so the results round down; both lumas at 254 give 19, 53
         // and 78.
         return std::array<int, 3>{(l1 + 20 * l2) / 275, (l1 + 66 * l2) / 321, (l1 + 112 * l2) / 367};
       }},
      {"AmberBlue", combineFromEyesToAmberBlue, 1036,
       [](int l1, int l2, int t, bool keepsAlpha) {
         // Where alpha is kept, each luma product is multiplied by t and then wrapped to a byte.
         // Otherwise blue is l2 itself and green and red wrap 69 x l1 and -120 x l1.
         return keepsAlpha ? std::array<int, 3>{mod256(l2 * t), mod256(69 * l1 * t), mod256(-120 * l1 * t)}
                      : std::array<int, 3>{l2, mod256(69 * l1), mod256(-120 * l1)};
       }},
      {"GreenPurple", combineFromEyesToGreenPurple, 1046,
       [](int l1, int l2, int, bool) {
         // The weights over 512 round down. For example, both lumas at 128 give 338 x 128 / 512 =
         // 84.
         return std::array<int, 3>{(148 * l1 + 190 * l2) / 512, (175 * l1 + 67 * l2) / 512,
                                   (38 * l1 + 245 * l2) / 512};
       }},
      {"RedGreen", combineFromEyesToRedGreen, 1046,
       [](int l1, int l2, int, bool) { return std::array<int, 3>{0, l2, l1}; }},
      {"RedGreen variant 2", combineFromEyesToRedGreen, 1047,
       [](int l1, int l2, int, bool) { return std::array<int, 3>{l2, l2, l1}; }},
      {"RedBlue", combineFromEyesToRedBlue, 1013,
       [](int l1, int l2, int, bool) { return std::array<int, 3>{l2, 0, l1}; }},
      {"RedBlue variant 2", combineFromEyesToRedBlue, 1014,
       [](int l1, int l2, int, bool) { return std::array<int, 3>{l2, l2, l1}; }},
  };
  // 255 columns and rows give lumas 0..254 in x and y, matching the lumas that pixelsByLuma
  // provides.
  constexpr int N = 255;
  const auto& byLuma = glassestest::pixelsByLuma();
  // The alphas wrap in uint8_t and differ between the eyes, so the mean varies over the frame.
  const auto alpha1 = [](int x, int y) { return uint8_t(x * 3 + y); };
  const auto alpha2 = [](int x, int y) { return uint8_t(y * 5 + x * 2 + 1); };
  // The source is filled once per path and shared by every family; each family gets a fresh 0x5A
  // destination.
  for (const auto& path : kPaths) {
    const int n = path.bytesPerPixel;
    TwoEyeFrame source(N, N, n);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        glassestest::put(source.eye1, x, y, withAlpha(byLuma[size_t(x)], alpha1(x, y)));
        glassestest::put(source.eye2, x, y, withAlpha(byLuma[size_t(y)], alpha2(x, y)));
      }
    for (const Family& f : families) {
      SCOPED_TRACE(testing::Message() << f.name << " path " << path.name);
      TwoEyeFrame destination(N, N, n, 0x5A);
      // Only the destination carries a code, and that code picks the red-green and red-blue
      // variants.
      const stereo::MultiFrame src = source.record(), dst = destination.record(f.code);
      ASSERT_EQ(f.routine(&src, &dst, false, false, path.alphaFlag, n), 0);
      // Reporting stops after five mismatches per family and path, so one broken formula cannot
      // flood the log with 65025 failures.
      int mismatches = 0;
      for (int y = 0; y < N && mismatches < 5; ++y)
        for (int x = 0; x < N && mismatches < 5; ++x) {
          // t is the mean of the two alpha bytes, rounded down, as the combine's alpha byte is.
          const int t = (alpha1(x, y) + alpha2(x, y)) / 2;
          // Alpha is kept only with 4 bytes per pixel and the flag set; on the 3-byte path the
          // flag changes nothing.
          const bool keepsAlpha = n == 4 && path.alphaFlag;
          const auto colours = f.formula(x, y, t, keepsAlpha);
          std::vector<uint8_t> want{uint8_t(colours[0]), uint8_t(colours[1]), uint8_t(colours[2])};
          if (n == 4) want.push_back(keepsAlpha ? uint8_t(t) : uint8_t(255));
          if (glassestest::pixelBytes(destination.eye1, x, y) != want) {
            ++mismatches;
            ADD_FAILURE() << "lumas " << x << ", " << y << " alphas " << int(alpha1(x, y)) << ", "
                          << int(alpha2(x, y));
          }
        }
    }
  }
}

// Each combiner is listed with the code its destination is stamped with, so variant routines run
// with the code that selects them.
struct Combiner {
  const char* name;
  LayoutRoutine routine;
  int32_t code;  // the destination code the callback would stamp
};
// The ChromaDepth combine is included so the alpha and eye-choice tests hold it to the same rules.
const Combiner kCombiners[] = {
    {"RedGreen", combineFromEyesToRedGreen, 1046},       {"RedGreen as red-cyan", combineFromEyesToRedGreen, 1047},
    {"RedBlue", combineFromEyesToRedBlue, 1013},         {"RedBlue as red-cyan", combineFromEyesToRedBlue, 1014},
    {"RedCyan", combineFromEyesToRedCyan, 1018},         {"YellowBlue", combineFromEyesToYellowBlue, 1026},
    {"SepiaBlue", combineFromEyesToSepiaBlue, 1031},     {"AmberBlue", combineFromEyesToAmberBlue, 1036},
    {"LightYellowLilac", combineFromEyesToLightYellowLilac, 1041},
    {"GreenPurple", combineFromEyesToGreenPurple, 1046},
    {"ChromaDepth", combineFromEyesToChromaDepth, ChromaDepth},
};

// Byte 3 is the mean alpha rounded down where alpha is kept, 255 with opaque
// alpha, whatever the formula; the ChromaDepth combine does the same.
TEST(GlassesCombine, AlphaByte) {
  // keepsAlpha is the alpha byte expected where alpha is kept: (255 + 0) >> 1 = 127 and (3 + 4) >>
  // 1 = 3.
  struct Alphas {
    uint8_t a1, a2;
    int keepsAlpha;
  };
  const Alphas alphas[] = {{255, 0, 127}, {255, 254, 254}, {0, 0, 0}, {3, 4, 3}};
  for (const Combiner& combiner : kCombiners) {
    for (const Alphas& a : alphas) {
      SCOPED_TRACE(testing::Message() << combiner.name << " alphas " << int(a.a1) << ", " << int(a.a2));
      const Px e1 = withAlpha(kGrey130, a.a1), e2 = withAlpha(kWhite, a.a2);
      // The same pixels run twice, with alpha kept and with alpha opaque, so only the flag differs
      // between onA and onB.
      const auto onA = glassestest::runOnePixel(combiner.routine, e1, e2, 4, true, false, false, combiner.code);
      const auto onB = glassestest::runOnePixel(combiner.routine, e1, e2, 4, false, false, false, combiner.code);
      EXPECT_EQ(onA.eye1[3], a.keepsAlpha);
      EXPECT_EQ(onB.eye1[3], 255);
    }
  }
}

// A source with one buffer gives both lumas from it: red-green (0, L, L),
// red-blue (L, 0, L), green-purple (338 L >> 9, 242 L >> 9, 283 L >> 9).
TEST(GlassesCombine, SourceWithOneBufferServesBothEyes) {
  struct Case {
    LayoutRoutine routine;
    int32_t code;
    std::vector<uint8_t> expected;  // for luma 128
  };
  // Both eyes hold grey of luma 128. Green-purple then gives 338 x 128 >> 9 = 84, 242 x 128 >> 9 =
  // 60 and 283 x 128 >> 9 = 70, the same as with both buffers present.
  const Case cases[] = {
      {combineFromEyesToRedGreen, 1046, {0, 128, 128}},
      {combineFromEyesToRedBlue, 1013, {128, 0, 128}},
      {combineFromEyesToRedCyan, 1018, {128, 128, 128}},
      {combineFromEyesToYellowBlue, 1026, {128, 128, 128}},
      {combineFromEyesToGreenPurple, 1046, {84, 60, 70}},
  };
  // Missing names the source buffer whose pointer is cleared before the call.
  enum Missing { Eye1, Eye2 };
  for (const Case& c : cases) {
    for (Missing missing : {Eye1, Eye2}) {
      for (bool swap : {false, true}) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " missing eye " << (missing == Eye1 ? 1 : 2)
                                        << " swap " << swap);
        TwoEyeFrame source(3, 1, 3), destination(3, 1, 3, 0x5A);
        for (int x = 0; x < 3; ++x) {
          glassestest::put(source.eye1, x, 0, kGrey130);
          glassestest::put(source.eye2, x, 0, kGrey130);
        }
        stereo::MultiFrame src = source.record(), dst = destination.record(c.code);
        (missing == Eye1 ? src.pEye1_FrameData : src.pEye2_FrameData) = nullptr;
        // The third argument is the source swap; it is tried both ways, with alpha not kept on 3
        // bytes per pixel.
        ASSERT_EQ(c.routine(&src, &dst, swap, false, false, 3), 0);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(glassestest::pixelBytes(destination.eye1, x, 0), c.expected);
      }
    }
  }
}

// The image lands in the destination's chosen eye, or in its other one when
// that is missing; the second eye is never written.
TEST(GlassesCombine, DestinationEyeChoice) {
  // landsIn is the destination buffer expected to receive the image; the other must keep its 0x5A
  // fill.
  struct Case {
    const char* what;
    bool swapDestination;
    bool dropEye1, dropEye2;
    int landsIn;  // 1 or 2
  };
  // A swap picks eye 2, and a missing chosen buffer moves the image to the other one. With eye 2
  // missing, the image lands in eye 1 whether or not the destination is swapped.
  const Case cases[] = {
      {"plain", false, false, false, 1},
      {"swapped", true, false, false, 2},
      {"eye 1 missing", false, true, false, 2},
      {"eye 2 missing, swapped", true, false, true, 1},
      {"eye 2 missing", false, false, true, 1},
  };
  for (const Combiner& combiner : kCombiners) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << combiner.name << ": " << c.what);
      TwoEyeFrame source(5, 3, 4), expected(5, 3, 4, 0x5A), destination(5, 3, 4, 0x5A);
      glassestest::fillBoth(source);
      const stereo::MultiFrame src = source.record();
      const stereo::MultiFrame reference = expected.record(combiner.code);
      // The reference run, with no swap and both buffers present, puts the image in the
      // reference's eye-1 buffer, which every case compares against.
      ASSERT_EQ(combiner.routine(&src, &reference, false, false, true, 4), 0);
      stereo::MultiFrame dst = destination.record(combiner.code);
      if (c.dropEye1) dst.pEye1_FrameData = nullptr;
      if (c.dropEye2) dst.pEye2_FrameData = nullptr;
      ASSERT_EQ(combiner.routine(&src, &dst, false, c.swapDestination, true, 4), 0);
      const auto untouched = std::vector<uint8_t>(destination.eye1.size(), 0x5A);
      EXPECT_EQ(destination.eye1.bytes(), c.landsIn == 1 ? expected.eye1.bytes() : untouched);
      EXPECT_EQ(destination.eye2.bytes(), c.landsIn == 2 ? expected.eye1.bytes() : untouched);
      // The record's format still equals the code it was stamped with after the call.
      EXPECT_EQ(dst.format, combiner.code);
    }
  }
}

TEST(GlassesCombine, YellowBlueAndLightYellowLilacAreByteIdentical) {
  for (const auto& path : kPaths) {
    SCOPED_TRACE(path.name);
    // The second destination is filled with 9 instead of the default fill, so equal bytes cannot
    // come from buffers the routines left alone.
    TwoEyeFrame source(15, 7, path.bytesPerPixel), a(15, 7, path.bytesPerPixel), b(15, 7, path.bytesPerPixel, 9);
    glassestest::fillBoth(source);
    const stereo::MultiFrame src = source.record(), dstA = a.record(), dstB = b.record();
    // The source swap is set on both calls, so both routines are compared with the eyes exchanged.
    ASSERT_EQ(combineFromEyesToYellowBlue(&src, &dstA, true, false, path.alphaFlag, path.bytesPerPixel), 0);
    ASSERT_EQ(combineFromEyesToLightYellowLilac(&src, &dstB, true, false, path.alphaFlag, path.bytesPerPixel), 0);
    EXPECT_EQ(a.eye1.bytes(), b.eye1.bytes());
  }
}

// Combine, then split with the same family: red-cyan, red-green and
// red-blue give each eye its own luma; yellow-blue and light-yellow-lilac
// give them back exchanged. Where alpha is kept both eyes carry the mean alpha.
TEST(GlassesRoundTrip, CombineThenSplit) {
  struct Case {
    const char* name;
    LayoutRoutine combine;
    LayoutRoutine split;
    int32_t code;
    bool exchanged;
  };
  const Case cases[] = {
      {"RedCyan", combineFromEyesToRedCyan, splitFromRedCyanToEyes, 1018, false},
      {"RedGreen", combineFromEyesToRedGreen, splitFromRedGreenToEyes, 1046, false},
      {"RedBlue", combineFromEyesToRedBlue, splitFromRedBlueToEyes, 1013, false},
      {"YellowBlue", combineFromEyesToYellowBlue, splitFromYellowBlueToEyes, 1026, true},
      {"LightYellowLilac", combineFromEyesToLightYellowLilac, splitFromLightYellowLilacToEyes, 1041, true},
  };
  constexpr int W = 13, H = 5;
  for (const Case& c : cases) {
    for (const auto& path : kPaths) {
      SCOPED_TRACE(testing::Message() << c.name << " path " << path.name);
      const int n = path.bytesPerPixel;
      // The combine writes into anaglyph, which is then split into back; eyes supplies the
      // original lumas for the check.
      TwoEyeFrame eyes(W, H, n), anaglyph(W, H, n), back(W, H, n);
      glassestest::fillBoth(eyes);
      // Only the anaglyph record carries the family's code; the split reads it as its source.
      const stereo::MultiFrame eyesRecord = eyes.record(), anaglyphRecord = anaglyph.record(c.code),
                               backRecord = back.record();
      ASSERT_EQ(c.combine(&eyesRecord, &anaglyphRecord, false, false, path.alphaFlag, n), 0);
      ASSERT_EQ(c.split(&anaglyphRecord, &backRecord, false, false, path.alphaFlag, n), 0);
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const uint8_t l1 = uint8_t(stereo::pixelLuma(eyes.eye1.pixel(x, y)));
          const uint8_t l2 = uint8_t(stereo::pixelLuma(eyes.eye2.pixel(x, y)));
          // The yellow-blue families return the lumas exchanged between the eyes, and the others
          // return each eye's own luma in all three channels.
          std::vector<uint8_t> want1(3, c.exchanged ? l2 : l1), want2(3, c.exchanged ? l1 : l2);
          if (n == 4) {
            // Both recovered eyes carry the combine's mean alpha, rounded down, where alpha is
            // kept, and 255 otherwise.
            const uint8_t alpha = path.alphaFlag ? uint8_t((eyes.eye1.pixel(x, y)[3] + eyes.eye2.pixel(x, y)[3]) >> 1)
                                                 : uint8_t(255);
            want1.push_back(alpha);
            want2.push_back(alpha);
          }
          // ASSERT stops at the first wrong pixel, and the stream adds its coordinates.
          ASSERT_EQ(glassestest::pixelBytes(back.eye1, x, y), want1) << x << "," << y;
          ASSERT_EQ(glassestest::pixelBytes(back.eye2, x, y), want2) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
