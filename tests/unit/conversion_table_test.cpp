// The dispatch table and the conversion callbacks, in-process.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/message.h"
#include "shell/deliverable.h"
#include "shell/lifecycle.h"
#include "stereo/conversions.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layouts.h"
#include "shell/conversion_table.h"
#include "tests/support/frames.h"
#include "tests/support/unit_deliverable.h"

namespace {

using Messages = std::vector<platform::MessageRecorder::Entry>;
using stereo::conversionName;

// Built from the unit-test identity and parameters, with testsupport::copyEyes as its only frame
// hook, so these tests get a working instance and its conversion table without running any real
// effect.
constexpr shell::Deliverable kDeliverable{testsupport::kUnitIdentity, testsupport::kUnitParameters,
                                          {.frame = testsupport::copyEyes}};

// Creates an 8 x 4, 32-bit instance with orientation 1 and releases it in its destructor, so every
// test body gets a fresh instance and a failed ASSERT still releases it.
struct Instance {
  shell::PlugObj* obj;
  Instance() : obj(shell::instantiate(kDeliverable, {8, 4, shell::kBitDepth32, 1})) {}
  ~Instance() { shell::deInstantiate(obj); }
  // Reads one cell through shell::conversionCell and, on the way, checks that the cell's codes are
  // the row's input layout and the column's output layout; it returns the callback's name so tests
  // compare readable strings.
  std::string cell(int row, int column) const {
    const stereo::ConversionEntry& e = shell::conversionCell(*obj, row, column);
    EXPECT_EQ(e.inCode, stereo::inputLayouts[row]);
    EXPECT_EQ(e.outCode, stereo::outputLayouts[column]);
    return std::string(conversionName(e.conversion));
  }
};

// The callback a cell holds when no specific conversion applies; a reset also fills every cell
// with it.
const std::string kDefault = "frameMultiConversion_3D_FramesToFrames";

TEST(ConversionTable, SpotCells) {
  Instance inst;
  ASSERT_NE(inst.obj, nullptr);
  // instantiate has already built the table; nothing here builds it.
  EXPECT_TRUE(inst.obj->fMultiConvRayReady);
  const struct {
    int row, column;
    const char* name;
  } cells[] = {
      {0, 0, "frameMultiConversion_3D_FramesToFrames"},
      {6, 16, "frameMultiConversion_3D_ColGlassToColGlass"},
      {7, 47, "frameMultiConversion_3D_ChromaDepthToCopy"},
      {1, 47, "frameMultiConversion_3D_FramesToFrames"},
      {2, 47, "frameMultiConversion_3D_TopBottomToCopy"},
      {0, 2, "frameMultiConversion_3D_FramesTopBottom"},
      {1, 2, "frameMultiConversion_3D_SideBySideTopBottom"},
      {7, 2, "frameMultiConversion_3D_ChromaDepthTopBottom"},
      {1, 3, "frameMultiConversion_3D_SideBySideToCheckerboard"},
      {1, 1, "frameMultiConversion_3D_FramesToFrames"},
      {2, 7, "frameMultiConversion_3D_TopBottomToRedGreen"},
      {7, 46, "frameMultiConversion_3D_FramesToFrames"},
      {6, 3, "frameMultiConversion_3D_FramesToFrames"},
      {6, 45, "frameMultiConversion_3D_ColGlassToColGlass"},
      {6, 47, "frameMultiConversion_3D_ColGlassToCopy"},
      {6, 0, "frameMultiConversion_3D_ColGlassToFrames"},
      {0, 10, "frameMultiConversion_3D_FramesToRedGreen"},
      {0, 41, "frameMultiConversion_3D_FramesToGreenPurple"},
      {0, 47, "frameMultiConversion_3D_FramesToCopy"},
  };
  // These cells are not uniform along a row: row 1, column 47 holds the default name while row 2,
  // column 47 copies, and row 7, column 46 is the default next to row 7's copy at column 47.
  for (const auto& c : cells) EXPECT_EQ(inst.cell(c.row, c.column), c.name) << c.row << "," << c.column;
  // Rows 3, 4, 5, 8 and 9 hold the default callback in every column.
  for (int row : {3, 4, 5, 8, 9}) {
    for (int column = 0; column < stereo::kConversionColumns; ++column) {
      EXPECT_EQ(inst.cell(row, column), kDefault) << row << "," << column;
    }
  }
  // Column 48 holds the default callback on every row, whatever the input layout.
  for (int row = 0; row < stereo::kConversionRows; ++row) EXPECT_EQ(inst.cell(row, 48), kDefault) << row;
}

// Counts distinct callback names instead of cells: 67 over the whole table, and 20 among the cells
// that lie on row 0 or column 0.
TEST(ConversionTable, HoldsSixtySevenCallbacksTwentyOnTheRoad) {
  Instance inst;
  std::set<std::string> all, road;
  for (int r = 0; r < stereo::kConversionRows; ++r) {
    for (int c = 0; c < stereo::kConversionColumns; ++c) {
      const std::string name = inst.cell(r, c);
      // rfind with position 0 can only match at index 0, so this is a starts-with test on the
      // prefix.
      EXPECT_EQ(name.rfind("frameMultiConversion_3D_", 0), 0u) << r << "," << c;
      all.insert(name);
      if (r == 0 || c == 0) road.insert(name);
    }
  }
  EXPECT_EQ(all.size(), 67u);
  EXPECT_EQ(road.size(), 20u);
}

// A second build on a ready table returns 0 and puts the same callback in every cell. A reset
// clears the ready flag and puts codes 1 and 1 and the default callback in each cell. A reset on a
// table that is not ready leaves it alone.
TEST(ConversionTable, BuildTwiceAndReset) {
  Instance inst;
  // Snapshot of every cell, compared cell by cell after the rebuild.
  std::vector<stereo::ConversionEntry> before(inst.obj->fMultiConvRay,
                                              inst.obj->fMultiConvRay + shell::kConversionCells);
  ASSERT_EQ(shell::buildConversionTable(*inst.obj), 0);
  for (int i = 0; i < shell::kConversionCells; ++i) {
    EXPECT_EQ(inst.obj->fMultiConvRay[i].conversion, before[i].conversion) << i;
  }
  shell::resetConversionTable(*inst.obj);
  EXPECT_FALSE(inst.obj->fMultiConvRayReady);
  for (int i = 0; i < shell::kConversionCells; ++i) {
    const stereo::ConversionEntry& e = inst.obj->fMultiConvRay[i];
    EXPECT_EQ(e.inCode, 1);
    EXPECT_EQ(e.outCode, 1);
    EXPECT_EQ(conversionName(e.conversion), kDefault);
  }
  // Cell 5 gets a value a working reset would overwrite, so a second reset that touches the table
  // would show.
  inst.obj->fMultiConvRay[5].outCode = 77;  // a second reset does nothing
  shell::resetConversionTable(*inst.obj);
  EXPECT_EQ(inst.obj->fMultiConvRay[5].outCode, 77);
}

// Two-eye records over guarded images, 5 x 3 at 4 bytes.
struct Records {
  // src and dst are declared before source and destination because default member initialisers run
  // in declaration order and record() reads the images. fillEncoded gives the two source eyes
  // different patterns, 1 and 2.
  testsupport::TwoEyeFrame src{5, 3, 4}, dst{5, 3, 4};
  stereo::MultiFrame source = src.record(), destination = dst.record();
  Records() {
    testsupport::fillEncoded(src.eye1, 1);
    testsupport::fillEncoded(src.eye2, 2);
  }
};

// Zeroed request for 4-byte pixels with alpha from Frames; only the destination variant depends on
// the column, taken from outputLayoutVariants, and every other field stays 0 unless the caller
// sets it.
stereo::ConversionParams outputRequest(int column) {
  stereo::ConversionParams r{};
  r.bytesPerPixel = 4;
  r.alphaFlag = 1;
  r.sourceFormat = stereo::Frames;
  r.destinationVariant = stereo::outputLayoutVariants[column];
  return r;
}

// Output columns 6 to 40 fall into seven runs of five; a column's destination code is its run's
// first code plus its offset in the run, so column 18 gets 1018 + 2 = 1020. Some runs also restamp
// the source to 1001.
TEST(Conversions, GlassesCodesStampedByOutputIndex) {
  const struct {
    int firstIndex, lastIndex, firstCode;
    bool sourceStampedFrames;
  } ranges[] = {
      {6, 10, 1046, false},   // red-green output carries the green-purple codes
      {11, 15, 1013, false}, {16, 20, 1018, true}, {21, 25, 1026, true}, {26, 30, 1031, true},
      {31, 35, 1036, true},  {36, 40, 1041, false},
  };
  for (const auto& range : ranges) {
    for (int c = range.firstIndex; c <= range.lastIndex; ++c) {
      Records rec;
      // An unusual source code, so the check at the end can tell a restamp to 1001 from no stamp
      // at all.
      rec.source.format = 4242;
      stereo::ConversionParams r = outputRequest(c);
      r.sourceFormat = 4242;
      // Looked up by source layout and output layout code, not by name, so the same lookup the
      // table uses is exercised.
      const stereo::ConversionCallback cb = stereo::conversionFor(stereo::Frames, stereo::outputLayouts[c]);
      ASSERT_EQ(cb(&rec.source, &rec.destination, &r), 0) << c;
      EXPECT_EQ(rec.destination.format, range.firstCode + (c - range.firstIndex)) << c;
      EXPECT_EQ(rec.source.format, range.sourceStampedFrames ? 1001 : 4242) << c;
    }
  }
  for (int c = 41; c <= 45; ++c) {  // green-purple's variant word is 0: always the fifth code
    Records rec;
    stereo::ConversionParams r = outputRequest(c);
    ASSERT_EQ(stereo::conversionFor(stereo::Frames, stereo::outputLayouts[c])(&rec.source, &rec.destination, &r), 0);
    EXPECT_EQ(rec.destination.format, 1050) << c;
  }
}

// A source with no eye buffers makes every first pass fail in the set-up block.
TEST(Conversions, FailureMessagesAreLayered) {
  // The set-up block's own message, expected first whenever the source has no eye buffers.
  const std::string noSource =
      "No data for source (pEye1Src == pEye2Src == NULL in Qov_Multi_InsideConversionFunctionsDataSetupInc)";
  const struct {
    const char* callback;
    int32_t sourceFamily, destinationFamily;
    bool emptySource;
    Messages expected;
  } cases[] = {
      {"frameMultiConversion_3D_SideBySideToLines", 0, 0, true,
       {{"Error", noSource},
        {"frameMultiConversion_3D_SideBySideToLines Error converting to Frames from SideBySide (first pass of 2 "
         "pass conversion).",
         "Conversion failed!"},
        {"frameMultiConversion_3D_SideBySideToLines Error converting from Frames (Eyes) to Lines (last pass of 2 "
         "pass conversion).",
         "Conversion failed!"}}},
      {"frameMultiConversion_3D_ColGlassToColumns", 1018, 0, true,
       {{"Error", noSource},
        {"frameMultiConversion_3D_ColGlassToColumns Error converting from Colored Glasses to Frames (Eyes).",
         "Conversion failed!"}}},
      {"frameMultiConversion_3D_ColGlassToFrames", 1031, 0, false,
       {{"frameMultiConversion_3D_ColGlassToFrames Error converting from Colored Glasses to Frames (Eyes).",
         "Conversion failed!"}}},
      {"frameMultiConversion_3D_ColGlassToFrames", 1019, 0, false,
       {{"frameMultiConversion_3D_ColGlassToFrames Error converting from Colored Glasses to Frames (Eyes).",
         "Conversion failed!"}}},
      // An unknown destination family: the conversion did not happen.
      {"frameMultiConversion_3D_ColGlassToColGlass", 1018, 0, false,
       {{"frameMultiConversion_3D_ColGlassToColGlass Error converting from Frames (Eyes) to other Colored Glasses.",
         "Conversion failed!"}}},
      {"frameMultiConversion_3D_SideBySideToCheckerboard", 0, 0, false, {}},
      {"frameMultiConversion_3D_FramesToLines", 0, 0, true, {{"Error", noSource}}},
      {"frameMultiConversion_3D_TopBottomToCopy", 0, 0, true,
       {{"Error", noSource},
        {"frameMultiConversion_3D_TopBottomToCopy Error converting from TopBottom to Frames (Eyes).",
         "Conversion failed!"}}},
  };
  // For each case: null both source eyes if asked, snapshot destination eye 1, fix the request at
  // source code 1002 with variant 1, and take the families from the case. The callback must return
  // -1, produce exactly the listed messages in order and leave destination eye 1 byte for byte as
  // it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callback);
    Records rec;
    if (c.emptySource) rec.source.pEye1_FrameData = rec.source.pEye2_FrameData = nullptr;
    const std::vector<uint8_t> before = rec.dst.eye1.bytes();
    stereo::ConversionParams r = outputRequest(0);
    r.sourceFormat = 1002;
    r.sourceFamily = c.sourceFamily;
    r.sourceVariant = 1;
    r.destinationFamily = c.destinationFamily;
    const stereo::ConversionCallback cb = stereo::conversionNamed(c.callback);
    ASSERT_NE(cb, nullptr);
    // A new recorder for each case, so each case is compared only with its own expected list.
    platform::MessageRecorder recorder;
    EXPECT_EQ(cb(&rec.source, &rec.destination, &r), -1);
    EXPECT_EQ(recorder.messages(), c.expected);
    EXPECT_EQ(rec.dst.eye1.bytes(), before) << "destination untouched";
  }
}

// SideBySideToCheckerboard refuses with -1 and no messages in the table above, yet it still writes
// both codes: the source keeps 1002 and the destination gets 1005.
TEST(Conversions, RefusalStampsCodesOnly) {
  Records rec;
  stereo::ConversionParams r = outputRequest(0);
  r.sourceFormat = 1002;
  EXPECT_EQ(stereo::conversionNamed("frameMultiConversion_3D_SideBySideToCheckerboard")(&rec.source,
                                                                                         &rec.destination, &r),
            -1);
  EXPECT_EQ(rec.source.format, 1002);
  EXPECT_EQ(rec.destination.format, 1005);
}

// A two-pass conversion equals its two routines run one after the other, at
// the request's pixel size; the glasses-to-glasses one stamps the source only.
TEST(Conversions, TwoPassEqualsItsPasses) {
  // Runs for 3- and 4-byte pixels. out and expected are built with the same extra argument, so
  // they start equal, and any difference comes only from the two runs.
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(bpp);
    testsupport::TwoEyeFrame packed(7, 5, bpp), out(7, 5, bpp, 9), temp(7, 5, bpp), expected(7, 5, bpp, 9);
    testsupport::fillEncoded(packed.eye1, 1);
    stereo::MultiFrame source = packed.record(), destination = out.record();
    stereo::MultiFrame tempRecord = temp.record(), expectedRecord = expected.record();
    stereo::ConversionParams r{};
    r.bytesPerPixel = bpp;
    r.alphaFlag = 1;
    r.sourceFormat = 1003;
    r.swapDestinationEyes = 1;
    // The one-call conversion, with swapDestinationEyes set in the request.
    ASSERT_EQ(stereo::conversionNamed("frameMultiConversion_3D_TopBottomToSideBySide")(&source, &destination, &r), 0);
    // The same two passes called directly with fixed flags; the one-call output must match their
    // combined result byte for byte in both eyes.
    ASSERT_EQ(stereo::splitFromTopBottomToEyes(&source, &tempRecord, false, false, true, bpp), 0);
    ASSERT_EQ(stereo::combineFromEyesToSideBySide(&tempRecord, &expectedRecord, false, true, true, bpp), 0);
    EXPECT_EQ(out.eye1.bytes(), expected.eye1.bytes());
    EXPECT_EQ(out.eye2.bytes(), expected.eye2.bytes());
    // The conversion leaves the source at 1003 and stamps the destination 1002.
    EXPECT_EQ(source.format, 1003);
    EXPECT_EQ(destination.format, 1002);

    // Second half, on the same records: a glasses-to-glasses conversion from family 1018, variant
    // 3, to family 1026. The destination is preset to 5555 so that any stamp on it would show.
    r.sourceFormat = 1018;
    r.sourceFamily = 1018;
    r.sourceVariant = 3;
    r.destinationFamily = 1026;
    destination.format = 5555;
    ASSERT_EQ(stereo::conversionNamed("frameMultiConversion_3D_ColGlassToColGlass")(&source, &destination, &r), 0);
    EXPECT_EQ(source.format, 1020);
    EXPECT_EQ(destination.format, 5555);
  }
}

}  // namespace
