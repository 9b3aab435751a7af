// The set-up block every split, combine and copy routine opens with: its
// messages in order, its refusals, the eye it picks and the pixel path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message.h"
#include "stereo/setup.h"
#include "tests/stereo/helpers.h"

namespace {

using namespace stereotest;
using stereo::ConversionSetup;
using stereo::MultiFrame;
using stereo::PixelPath;

// Four buffers large enough for any record below; the records' fields say
// how much of them counts.
struct Buffers {
  // 512 bytes each covers the largest record used here, 9 x 4 pixels of 3 bytes (108 bytes). The
  // copies start out zeroed like s1.
  std::vector<uint8_t> s1 = std::vector<uint8_t>(512), s2 = s1, d1 = s1, d2 = s1;
  // Each eye is 3 x 2 unless a test builds its own record; only the pixel size varies.
  MultiFrame source(int bpp) { return {stereo::Frames, bpp, s1.data(), 3, 2, s2.data(), 3, 2}; }
  MultiFrame destination(int bpp) { return {stereo::Frames, bpp, d1.data(), 3, 2, d2.data(), 3, 2}; }
};

// Passes every argument through unchanged to the set-up block and returns its result.
int setUp(const MultiFrame* s, const MultiFrame* d, bool swapS, bool swapD, bool alpha, int bpp,
          ConversionSetup& out) {
  return stereo::Qov_Multi_InsideConversionFunctionsDataSetupInc(s, d, swapS, swapD, alpha, bpp, out);
}

// Pins each text exactly. The expected entries in helpers.h take these constants but spell the
// caption "Error" themselves, and the first check keeps the two in step.
TEST(StereoSetupBlock, TheTextsStandAsWritten) {
  EXPECT_STREQ(stereo::kSetupCaption, "Error");
  EXPECT_STREQ(stereo::kBitDepthRecordsText,
               "Conversion between bitdepths not yet supported for input/output frames, needs to be same bitdepth");
  EXPECT_STREQ(stereo::kBitDepthArgumentText,
               "Conversion between bitdepths not yet supported for input/output frames (specified bitdepth differs "
               "from input/output), needs to be same bitdepth");
  EXPECT_STREQ(stereo::kNoSourceText,
               "No data for source (pEye1Src == pEye2Src == NULL in Qov_Multi_InsideConversionFunctionsDataSetupInc)");
  EXPECT_STREQ(stereo::kNoDestinationText,
               "No data for destination (pEye1Src == pEye2Src == NULL in "
               "Qov_Multi_InsideConversionFunctionsDataSetupInc)");
}

// Both bit-depth messages let the block go on; a pixel-size argument larger
// than a record's then refuses, since its buffers are too small for it.
TEST(StereoSetupBlock, BitDepthMessagesAndWhatFollowsThem) {
  struct Case {
    int source, destination, argument;
    Messages messages;
    int result;
    PixelPath path;
  };
  // Read across the rows: the record message appears when the source and destination pixel sizes
  // differ, and the argument message when the argument differs from the destination's, the record
  // message first. A refusal follows when the argument exceeds either record, e.g. source 3,
  // destination 4, argument 4. An argument of 2 is accepted with no pixel path.
  const Case cases[] = {
      {4, 4, 4, {}, 0, PixelPath::KeepAlpha},
      {3, 3, 3, {}, 0, PixelPath::ThreeBytes},
      {4, 3, 3, {kRecordsDiffer}, 0, PixelPath::ThreeBytes},
      {3, 4, 3, {kRecordsDiffer, kArgumentDiffers}, 0, PixelPath::ThreeBytes},
      {4, 4, 3, {kArgumentDiffers}, 0, PixelPath::ThreeBytes},
      {3, 4, 4, {kRecordsDiffer}, -1, PixelPath::None},
      {3, 3, 4, {kArgumentDiffers}, -1, PixelPath::None},
      {4, 3, 4, {kRecordsDiffer, kArgumentDiffers}, -1, PixelPath::None},
      {2, 2, 2, {}, 0, PixelPath::None},
      {4, 4, 2, {kArgumentDiffers}, 0, PixelPath::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.source) + ", destination " + std::to_string(c.destination) +
                 ", argument " + std::to_string(c.argument));
    Buffers b;
    const MultiFrame s = b.source(c.source), d = b.destination(c.destination);
    ConversionSetup out{};
    platform::MessageRecorder recorder;
    // The alpha flag is set throughout, so a 4-byte success expects KeepAlpha.
    EXPECT_EQ(setUp(&s, &d, false, false, true, c.argument, out), c.result);
    EXPECT_EQ(recorder.messages(), c.messages);
    // out is compared only after a success.
    if (c.result == 0) {
      EXPECT_EQ(out.path, c.path);
    }
  }
}

TEST(StereoSetupBlock, MissingRecordsAndMissingData) {
  struct Case {
    const char* name;
    bool source, destination;        // record present
    bool sourceData, destinationData;
    int sourceBpp;
    Messages messages;
  };
  // Every row returns -1. A missing record refuses without a message. For missing eyes the source
  // is checked first, so with no eyes anywhere only the source message appears.
  const Case cases[] = {
      {"no source record", false, true, true, true, 4, {}},
      {"no destination record", true, false, true, true, 4, {}},
      {"no records", false, false, true, true, 4, {}},
      {"no source eyes", true, true, false, true, 4, {kNoSource}},
      {"no destination eyes", true, true, true, false, 4, {kNoDestination}},
      {"no eyes at all", true, true, false, false, 4, {kNoSource}},
      {"bit depths first, then no data", true, true, false, true, 3, {kRecordsDiffer, kArgumentDiffers, kNoSource}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffers b;
    MultiFrame s = b.source(c.sourceBpp), d = b.destination(4);
    if (!c.sourceData) s.pEye1_FrameData = s.pEye2_FrameData = nullptr;
    if (!c.destinationData) d.pEye1_FrameData = d.pEye2_FrameData = nullptr;
    ConversionSetup out{};
    platform::MessageRecorder recorder;
    // The argument follows the source's pixel size. In the last row (source 3, destination 4,
    // argument 3) both bit-depth messages therefore come before the missing-data one.
    EXPECT_EQ(setUp(c.source ? &s : nullptr, c.destination ? &d : nullptr, false, false, true, c.sourceBpp, out),
              -1);
    EXPECT_EQ(recorder.messages(), c.messages);
  }
}

// With argument 4 the alpha flag chooses KeepAlpha or OpaqueAlpha; with 3 the flag has no effect.
// The argument is also copied into out.bytesPerPixel.
TEST(StereoSetupBlock, PixelPathFollowsTheArgumentAndTheAlphaFlag) {
  struct Case {
    int bpp;
    bool alpha;
    PixelPath path;
  };
  for (const Case c : {Case{4, true, PixelPath::KeepAlpha}, Case{4, false, PixelPath::OpaqueAlpha}, Case{3, true, PixelPath::ThreeBytes},
                       Case{3, false, PixelPath::ThreeBytes}}) {
    SCOPED_TRACE(std::to_string(c.bpp) + (c.alpha ? " with alpha flag" : " without alpha flag"));
    Buffers b;
    const MultiFrame s = b.source(c.bpp), d = b.destination(c.bpp);
    ConversionSetup out{};
    ASSERT_EQ(setUp(&s, &d, false, false, c.alpha, c.bpp, out), 0);
    EXPECT_EQ(out.path, c.path);
    EXPECT_EQ(out.bytesPerPixel, c.bpp);
  }
}

// The same rule holds for both records: the swap first, then a missing eye
// stands in for by the other.
TEST(StereoSetupBlock, SwapsAndMissingEyes) {
  struct Case {
    bool first, second, swap;
    char eye1, eye2;  // which buffer ('1' or '2') each chosen eye names
  };
  // With both eyes present a swap exchanges them. With one eye missing, both slots name the
  // present buffer with or without the swap: no eye 1 and swapped gives buffer 2 twice.
  const Case cases[] = {
      {true, true, false, '1', '2'}, {true, true, true, '2', '1'},    {false, true, false, '2', '2'},
      {true, false, false, '1', '1'}, {false, true, true, '2', '2'}, {true, false, true, '1', '1'},
  };
  for (const Case& c : cases) {
    for (bool onSource : {true, false}) {
      SCOPED_TRACE(std::string(onSource ? "source" : "destination") + (c.first ? "" : ", no eye 1") +
                   (c.second ? "" : ", no eye 2") + (c.swap ? ", swapped" : ""));
      Buffers b;
      MultiFrame s = b.source(4), d = b.destination(4);
      MultiFrame& r = onSource ? s : d;
      // The original pointers are kept before any is nulled, so each expectation can name a
      // buffer.
      uint8_t* const one = r.pEye1_FrameData;
      uint8_t* const two = r.pEye2_FrameData;
      if (!c.first) r.pEye1_FrameData = nullptr;
      if (!c.second) r.pEye2_FrameData = nullptr;
      ConversionSetup out{};
      // The swap flag is passed only for the record under test, and the other record must come
      // through unchanged.
      ASSERT_EQ(setUp(&s, &d, onSource && c.swap, !onSource && c.swap, true, 4, out), 0);
      const uint8_t* chosen1 = onSource ? out.pEye1Src : out.pEye1Dst;
      const uint8_t* chosen2 = onSource ? out.pEye2Src : out.pEye2Dst;
      EXPECT_EQ(chosen1, c.eye1 == '1' ? one : two);
      EXPECT_EQ(chosen2, c.eye2 == '1' ? one : two);
      // The other record is taken as it is.
      EXPECT_EQ(onSource ? out.pEye1Dst : out.pEye1Src, onSource ? b.d1.data() : b.s1.data());
      EXPECT_EQ(onSource ? out.pEye2Dst : out.pEye2Src, onSource ? b.d2.data() : b.s2.data());
    }
  }
}

// The source sizes and the destination's eye-2 size all differ from 3 x 2 yet are large enough
// (eye 2 holds 2 x 4 = 8 pixels against 6). So only the destination's eye 1 can supply these
// values.
TEST(StereoSetupBlock, SizeComesFromTheDestinationsFirstEyeWhateverTheSwaps) {
  for (bool swapS : {false, true}) {
    for (bool swapD : {false, true}) {
      Buffers b;
      const MultiFrame s{stereo::Frames, 4, b.s1.data(), 7, 5, b.s2.data(), 6, 6};
      const MultiFrame d{stereo::Frames, 4, b.d1.data(), 3, 2, b.d2.data(), 2, 4};
      ConversionSetup out{};
      ASSERT_EQ(setUp(&s, &d, swapS, swapD, true, 4, out), 0);
      EXPECT_EQ(out.width, 3);
      EXPECT_EQ(out.height, 2);
    }
  }
}

// A buffer that holds fewer than W x H pixels by its own record's fields
// would be read or written past its end: refused without a message.
TEST(StereoSetupBlock, RefusesBuffersSmallerThanTheFrame) {
  struct Case {
    const char* name;
    int s1w, s1h, s2w, s2h, d2w, d2h;
    bool dropSourceEye2;
    int result;
  };
  // Pixel counts are compared, not shapes. 1 x 6 holds the same 6 pixels as the 3 x 2 frame and
  // passes, while 2 x 2 (4) and 1 x 5 (5) are refused. A dropped eye 2 is not judged by its 0 x 0
  // fields, since eye 1 stands in and must itself be large enough.
  const Case cases[] = {
      {"all 3 x 2", 3, 2, 3, 2, 3, 2, false, 0},
      {"source larger", 9, 4, 4, 4, 3, 2, false, 0},
      {"source eye 1 of 2 x 2", 2, 2, 3, 2, 3, 2, false, -1},
      {"source eye 2 of 3 x 1", 3, 2, 3, 1, 3, 2, false, -1},
      {"destination eye 2 of 1 x 5", 3, 2, 3, 2, 1, 5, false, -1},
      {"source eye 1 of 1 x 6: as many pixels", 1, 6, 3, 2, 3, 2, false, 0},
      {"source eye 2 missing, eye 1 large enough", 3, 2, 0, 0, 3, 2, true, 0},
      {"source eye 2 missing, eye 1 too small", 3, 1, 0, 0, 3, 2, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffers b;
    // All records and the argument use 3 bytes, so no bit-depth message can arise and the recorder
    // must stay empty.
    MultiFrame s{stereo::Frames, 3, b.s1.data(), c.s1w, c.s1h, b.s2.data(), c.s2w, c.s2h};
    if (c.dropSourceEye2) s.pEye2_FrameData = nullptr;
    const MultiFrame d{stereo::Frames, 3, b.d1.data(), 3, 2, b.d2.data(), c.d2w, c.d2h};
    ConversionSetup out{};
    platform::MessageRecorder recorder;
    EXPECT_EQ(setUp(&s, &d, false, false, true, 3, out), c.result);
    EXPECT_TRUE(recorder.messages().empty());
  }
}

}  // namespace
