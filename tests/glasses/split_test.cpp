// The luma every combiner uses, and the seven colour-glasses splitters with
// the sepia-blue one that always fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/message.h"
#include "stereo/glasses/glasses.h"
#include "stereo/pixel.h"
#include "stereo/setup.h"
#include "tests/glasses/glasses_support.h"

namespace {

using glassestest::kPaths;
using glassestest::Px;
using stereo::LayoutRoutine;
using testsupport::GuardedImage;
using testsupport::TwoEyeFrame;

// Byte order is b, g, r as in Px: a single 255 in the first, second or third byte gives 76, 149
// and 29, which sum to the white value 254.
TEST(PixelLuma, Landmarks) {
  struct Case {
    Px pixel;
    int luma;
  };
  // White is 254, not 255: each product is shifted on its own.
  const Case cases[] = {
      {{255, 255, 255, 0}, 254}, {{255, 0, 0, 0}, 76},   {{0, 255, 0, 0}, 149}, {{0, 0, 255, 0}, 29},
      {{0, 0, 0, 0}, 0},         {{130, 130, 130, 0}, 128}, {{4, 0, 0, 0}, 1},     {{14, 0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    // The alpha byte is 0 in every case, so it must not raise any luma.
    const uint8_t bytes[4] = {c.pixel.b, c.pixel.g, c.pixel.r, c.pixel.a};
    EXPECT_EQ(stereo::pixelLuma(bytes), c.luma) << int(c.pixel.b) << "," << int(c.pixel.g) << "," << int(c.pixel.r);
  }
}

// The luma the combiners compute four pixels at a time, and the luma key's
// form of it on halved bytes, against the scalar form for every colour, with
// an alpha byte that must not count.
TEST(PixelLuma, VectorFormsMatchEveryColour) {
  for (bool halved : {false, true}) {
    SCOPED_TRACE(halved ? "halved bytes" : "whole bytes");
    int mismatches = 0;
    // Each pass fills four lanes with consecutive colours, so stepping by 4 covers all 2^24
    // colours; the search stops after five mismatches to keep the failure output short.
    for (uint32_t colour = 0; colour < (1u << 24) && mismatches < 5; colour += 4) {
      stereo::U32x4 pixels;
      // The low 24 bits carry the colour and the top byte a varying alpha, (colour * 37 + i) <<
      // 24, which the vector forms must ignore.
      for (uint32_t i = 0; i < 4; ++i) pixels[i] = (colour + i) | ((colour * 37 + i) << 24);
      stereo::U32x4 lumas = stereo::lumas(pixels);
      if (halved) {
        // lumaTerms<true> gives each lane two 16-bit partial sums; adding the low half to the high
        // half yields that lane's luma on halved bytes.
        const auto terms = reinterpret_cast<stereo::U32x4>(stereo::lumaTerms<true>(pixels));
        lumas = (terms & 0xFFFF) + (terms >> 16);
      }
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t c = colour + i;
        const uint8_t bytes[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
        // The halved reference shifts each byte right by one before weighting, as the luma key
        // does.
        const int expected = halved ? stereo::lumaOf(bytes[0] >> 1, bytes[1] >> 1, bytes[2] >> 1)
                                    : stereo::pixelLuma(bytes);
        if (lumas[i] != uint32_t(expected)) {
          ++mismatches;
          ADD_FAILURE() << "colour " << std::hex << c << ": " << std::dec << lumas[i] << " against " << expected;
        }
      }
    }
  }
}

struct Splitter {
  const char* name;
  LayoutRoutine routine;
};
// The seven splitters that produce output; the sepia-blue one is tested on its own at the end.
const Splitter kRedGreen{"RedGreen", stereo::splitFromRedGreenToEyes};
const Splitter kRedBlue{"RedBlue", stereo::splitFromRedBlueToEyes};
const Splitter kRedCyan{"RedCyan", stereo::splitFromRedCyanToEyes};
const Splitter kYellowBlue{"YellowBlue", stereo::splitFromYellowBlueToEyes};
const Splitter kAmberBlue{"AmberBlue", stereo::splitFromAmberBlueToEyes};
const Splitter kLightYellowLilac{"LightYellowLilac", stereo::splitFromLightYellowLilacToEyes};
const Splitter kGreenPurple{"GreenPurple", stereo::splitFromGreenPurpleToEyes};

// The two grey values each family takes from one anaglyph pixel.
TEST(GlassesSplit, GreyValuesOnEveryPath) {
  struct Case {
    Splitter splitter;
    Px anaglyph;
    int grey1, grey2;
  };
  // Blue 10, green 100, red 200 and alpha 77: the pairs expected below are 200/100 for red-green,
  // 200/10 for red-blue, 200 with (10 + 100) >> 1 = 55 for red-cyan and amber-blue, and 10/100 for
  // the blue-first families.
  const Px mixed{10, 100, 200, 77};
  // In the last cases, (1 + 2) >> 1 = 1 shows the halving rounds down, and (255 + 255) >> 1 = 255
  // shows the sum does not wrap in 8 bits.
  const Case cases[] = {
      {kRedGreen, mixed, 200, 100},
      {kRedBlue, mixed, 200, 10},
      {kRedCyan, mixed, 200, 55},
      {kYellowBlue, mixed, 10, 100},
      {kAmberBlue, mixed, 200, 55},
      {kLightYellowLilac, mixed, 10, 100},
      {kGreenPurple, mixed, 200, 100},
      {kRedCyan, {0, 0, 255, 9}, 255, 0},
      {kRedCyan, {1, 2, 0, 9}, 0, 1},        // halved rounding down
      {kRedCyan, {255, 255, 0, 9}, 0, 255},  // no wrap-around
      {kAmberBlue, {255, 255, 0, 9}, 0, 255},
  };
  for (const Case& c : cases) {
    for (const auto& path : kPaths) {
      SCOPED_TRACE(testing::Message() << c.splitter.name << " path " << path.name << " anaglyph "
                                      << int(c.anaglyph.b) << "," << int(c.anaglyph.g) << "," << int(c.anaglyph.r));
      // The source's eye 2 holds white, which no case expects.
      const auto out = glassestest::runOnePixel(c.splitter.routine, c.anaglyph, glassestest::kWhite,
                                                path.bytesPerPixel, path.alphaFlag);
      ASSERT_EQ(out.answer, 0);
      // The grey fills all three colour bytes of each eye.
      std::vector<uint8_t> want1(3, uint8_t(c.grey1)), want2(3, uint8_t(c.grey2));
      if (path.bytesPerPixel == 4) {
        // With the alpha flag the anaglyph's own alpha is kept; without it a 4-byte pixel gets
        // 255.
        const uint8_t alpha = path.alphaFlag ? c.anaglyph.a : 255;
        want1.push_back(alpha);
        want2.push_back(alpha);
      }
      EXPECT_EQ(out.eye1, want1);
      EXPECT_EQ(out.eye2, want2);
    }
  }
}

// Which buffer is read and which receives each grey, for the eye swaps and
// for records that lack one buffer.
TEST(GlassesSplit, BuffersReadAndWritten) {
  enum Buffer { Eye1, Eye2, None };
  struct Case {
    const char* what;
    Buffer sourceHas;          // Eye1/Eye2: only that buffer; None: both
    bool swapSource;
    Buffer destinationHas;     // the same for the destination
    bool swapDestination;
    Buffer readFrom;           // the source buffer the anaglyph comes from
    int destinationEye1Grey;   // 1 or 2: the grey that buffer ends with; 0 untouched
    int destinationEye2Grey;
  };
  // As these cases expect, a source lacking one buffer is read from the other whatever the swap,
  // and a destination with only one buffer receives the second grey in it whether swapped or not.
  const Case cases[] = {
      {"plain", None, false, None, false, Eye1, 1, 2},
      {"source swap reads eye 2", None, true, None, false, Eye2, 1, 2},
      {"destination swap puts the first grey into eye 2", None, false, None, true, Eye1, 2, 1},
      {"source without eye 1", Eye2, false, None, false, Eye2, 1, 2},
      {"source without eye 2, swapped", Eye1, true, None, false, Eye1, 1, 2},
      {"destination with eye 1 only", None, false, Eye1, false, Eye1, 2, 0},
      {"destination with eye 2 only", None, false, Eye2, false, Eye1, 0, 2},
      {"destination with eye 1 only, swapped", None, false, Eye1, true, Eye1, 2, 0},
      {"destination with eye 2 only, swapped", None, false, Eye2, true, Eye1, 0, 2},
  };
  // Anaglyphs that split into different greys per buffer: red 200 or 150,
  // blue and green summing to 2 x 40 or 2 x 90.
  const Px anaglyph1{30, 50, 200, 11}, anaglyph2{80, 100, 150, 22};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoEyeFrame source(3, 2, 4), destination(3, 2, 4, 0x5A);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        glassestest::put(source.eye1, x, y, anaglyph1);
        glassestest::put(source.eye2, x, y, anaglyph2);
      }
    // The source carries stereo::RedCyan and the destination stereo::Frames, as in the contract
    // tests.
    stereo::MultiFrame src = source.record(stereo::RedCyan), dst = destination.record(stereo::Frames);
    if (c.sourceHas == Eye1) src.pEye2_FrameData = nullptr;
    if (c.sourceHas == Eye2) src.pEye1_FrameData = nullptr;
    if (c.destinationHas == Eye1) dst.pEye2_FrameData = nullptr;
    if (c.destinationHas == Eye2) dst.pEye1_FrameData = nullptr;
    // The alpha flag is set, so the source alpha is expected in every written pixel.
    ASSERT_EQ(stereo::splitFromRedCyanToEyes(&src, &dst, c.swapSource, c.swapDestination, true, 4), 0);

    const Px read = c.readFrom == Eye1 ? anaglyph1 : anaglyph2;
    // Index 0 is a placeholder so the 1 and 2 of the cases index directly: the first grey is red
    // and the second is (blue + green) >> 1, so 200 and 40 from the first anaglyph and 150 and 90
    // from the second.
    const int greys[3] = {0, read.r, (read.b + read.g) >> 1};
    const GuardedImage* eyes[2] = {&destination.eye1, &destination.eye2};
    const int wanted[2] = {c.destinationEye1Grey, c.destinationEye2Grey};
    for (int e = 0; e < 2; ++e) {
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
          // An untouched buffer keeps 0x5A in all four bytes; a written one holds its grey three
          // times and then the alpha of the anaglyph that was read.
          const std::vector<uint8_t> want =
              wanted[e] == 0 ? std::vector<uint8_t>(4, 0x5A)
                             : std::vector<uint8_t>{uint8_t(greys[wanted[e]]), uint8_t(greys[wanted[e]]),
                                                    uint8_t(greys[wanted[e]]), read.a};
          EXPECT_EQ(glassestest::pixelBytes(*eyes[e], x, y), want) << "destination eye " << e + 1;
        }
    }
    EXPECT_TRUE(destination.guardsIntact());
  }
}

// Three pairs of families split alike in every path and flag.
TEST(GlassesSplit, TwinFamiliesAreByteIdentical) {
  // Each pair gave the same two greys in the table above; here they must agree on whole frames as
  // well.
  const std::pair<Splitter, Splitter> twins[] = {
      {kAmberBlue, kRedCyan}, {kGreenPurple, kRedGreen}, {kLightYellowLilac, kYellowBlue}};
  for (const auto& [a, b] : twins) {
    for (const auto& path : kPaths) {
      // Bit 0 of swaps sets the source swap and bit 1 the destination swap, so all four
      // combinations run.
      for (int swaps = 0; swaps < 4; ++swaps) {
        SCOPED_TRACE(testing::Message() << a.name << " path " << path.name << " swaps " << swaps);
        // The two outputs start from different fills, 1 and 2, so equal results also show that
        // neither routine left a byte unwritten.
        TwoEyeFrame source(15, 7, path.bytesPerPixel), outA(15, 7, path.bytesPerPixel, 1),
            outB(15, 7, path.bytesPerPixel, 2);
        glassestest::fillBoth(source);
        const stereo::MultiFrame src = source.record(), dstA = outA.record(), dstB = outB.record();
        ASSERT_EQ(a.routine(&src, &dstA, swaps & 1, swaps & 2, path.alphaFlag, path.bytesPerPixel), 0);
        ASSERT_EQ(b.routine(&src, &dstB, swaps & 1, swaps & 2, path.alphaFlag, path.bytesPerPixel), 0);
        EXPECT_EQ(outA.eye1.bytes(), outB.eye1.bytes());
        EXPECT_EQ(outA.eye2.bytes(), outB.eye2.bytes());
      }
    }
  }
}

TEST(GlassesSplit, SepiaBlueFailsAfterTheChecksTouchingNothing) {
  struct Case {
    const char* what;
    int sourceBytes, destinationBytes, argument;
    bool sourceHasEyes, destinationHasEyes;
    std::vector<std::pair<std::string, std::string>> messages;
  };
  const std::string caption = stereo::kSetupCaption;
  // Complete records, even of pixel size 2, bring no message yet still -1; a mismatch or a missing
  // eye brings its set-up message first.
  const Case cases[] = {
      {"complete 4-byte records", 4, 4, 4, true, true, {}},
      {"complete 3-byte records", 3, 3, 3, true, true, {}},
      {"pixel size 2", 2, 2, 2, true, true, {}},
      {"records differ", 3, 4, 4, true, true, {{caption, stereo::kBitDepthRecordsText}}},
      {"argument differs", 4, 4, 3, true, true, {{caption, stereo::kBitDepthArgumentText}}},
      {"no source eye", 4, 4, 4, false, true, {{caption, stereo::kNoSourceText}}},
      {"no destination eye", 4, 4, 4, true, false, {{caption, stereo::kNoDestinationText}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoEyeFrame source(5, 3, c.sourceBytes), destination(5, 3, c.destinationBytes, 0x5A);
    glassestest::fillBoth(source);
    // Both destination eyes start with the same fill, so this one snapshot of eye 1 serves for
    // both checks below.
    const auto before = destination.eye1.bytes();
    // Here the source is marked stereo::SepiaBlue, and the destination takes the default code.
    stereo::MultiFrame src = source.record(stereo::SepiaBlue), dst = destination.record();
    if (!c.sourceHasEyes) src.pEye1_FrameData = src.pEye2_FrameData = nullptr;
    if (!c.destinationHasEyes) dst.pEye1_FrameData = dst.pEye2_FrameData = nullptr;
    platform::MessageRecorder recorder;
    EXPECT_EQ(stereo::splitFromSepiaBlueToEyes(&src, &dst, false, false, true, c.argument), -1);
    EXPECT_EQ(recorder.messages(), c.messages);
    EXPECT_EQ(destination.eye1.bytes(), before);
    EXPECT_EQ(destination.eye2.bytes(), before);
  }
}

}  // namespace
