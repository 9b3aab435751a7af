// What every colour-glasses and ChromaDepth routine shares: the same bytes
// for any number of threads and any frame size, nothing written outside its
// images, per-pixel independence, and the refusals of the set-up checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/message.h"
#include "stereo/glasses/glasses.h"
#include "stereo/setup.h"
#include "tests/glasses/glasses_support.h"

namespace {

using glassestest::kPaths;
using stereo::LayoutRoutine;
using testsupport::TwoEyeFrame;

// Sorts the routines by which destination bytes they may write, which picks the checks each test
// applies; an AlwaysFails routine is expected to answer -1 and leave both eyes unwritten.
enum class Kind {
  Split,        // writes both destination eyes, pixel by pixel
  Combine,      // writes the destination's first eye, pixel by pixel
  DepthSplit,   // writes both eyes from neighbouring pixels
  AlwaysFails,  // the sepia-blue splitter
};

// One routine under test, named for the trace output, with the layout code stamped on its
// destination record; combiners appear with several codes so that each code is run.
struct RoutineCase {
  const char* name;
  LayoutRoutine routine;
  Kind kind;
  int32_t destinationCode;
};

// Every test walks this whole table: eight splitters and the ChromaDepth splitter get a
// destination marked stereo::Frames, and the combiners get the code given in each row.
const RoutineCase kRoutines[] = {
    {"splitFromRedGreenToEyes", stereo::splitFromRedGreenToEyes, Kind::Split, stereo::Frames},
    {"splitFromRedBlueToEyes", stereo::splitFromRedBlueToEyes, Kind::Split, stereo::Frames},
    {"splitFromRedCyanToEyes", stereo::splitFromRedCyanToEyes, Kind::Split, stereo::Frames},
    {"splitFromYellowBlueToEyes", stereo::splitFromYellowBlueToEyes, Kind::Split, stereo::Frames},
    {"splitFromSepiaBlueToEyes", stereo::splitFromSepiaBlueToEyes, Kind::AlwaysFails, stereo::Frames},
    {"splitFromAmberBlueToEyes", stereo::splitFromAmberBlueToEyes, Kind::Split, stereo::Frames},
    {"splitFromLightYellowLilacToEyes", stereo::splitFromLightYellowLilacToEyes, Kind::Split, stereo::Frames},
    {"splitFromGreenPurpleToEyes", stereo::splitFromGreenPurpleToEyes, Kind::Split, stereo::Frames},
    {"combineFromEyesToRedGreen 1046", stereo::combineFromEyesToRedGreen, Kind::Combine, 1046},
    {"combineFromEyesToRedGreen 1047", stereo::combineFromEyesToRedGreen, Kind::Combine, 1047},
    {"combineFromEyesToRedBlue 1013", stereo::combineFromEyesToRedBlue, Kind::Combine, 1013},
    {"combineFromEyesToRedBlue 1014", stereo::combineFromEyesToRedBlue, Kind::Combine, 1014},
    {"combineFromEyesToRedCyan", stereo::combineFromEyesToRedCyan, Kind::Combine, 1018},
    {"combineFromEyesToYellowBlue", stereo::combineFromEyesToYellowBlue, Kind::Combine, 1026},
    {"combineFromEyesToSepiaBlue", stereo::combineFromEyesToSepiaBlue, Kind::Combine, 1031},
    {"combineFromEyesToAmberBlue", stereo::combineFromEyesToAmberBlue, Kind::Combine, 1036},
    {"combineFromEyesToLightYellowLilac", stereo::combineFromEyesToLightYellowLilac, Kind::Combine, 1041},
    {"combineFromEyesToGreenPurple", stereo::combineFromEyesToGreenPurple, Kind::Combine, 1046},
    {"splitFromChromaDepthToEyes", stereo::splitFromChromaDepthToEyes, Kind::DepthSplit, stereo::Frames},
    {"combineFromEyesToChromaDepth", stereo::combineFromEyesToChromaDepth, Kind::Combine, stereo::ChromaDepth},
};

// The routine's answer and a copy of both destination eye buffers taken after the call.
struct Outcome {
  int answer;
  std::vector<uint8_t> eye1, eye2;
};

// One call at a given team size on fresh frames of encoded pixels, checking
// on the way that the sources, the guards and the record fields survive.
Outcome runOnFrame(const RoutineCase& r, int w, int h, const testsupport::PathCase& path, int threads) {
  // The destination starts as 0x5A in every byte, so any byte the routine leaves unwritten is
  // still 0x5A afterwards and can be compared across runs.
  TwoEyeFrame source(w, h, path.bytesPerPixel), destination(w, h, path.bytesPerPixel, 0x5A);
  glassestest::fillBoth(source);
  // A snapshot of both source eyes, so the check after the call shows the routine only read them.
  const auto sourceBefore = std::make_pair(source.eye1.bytes(), source.eye2.bytes());
  // The source record carries the same code for every routine; only the destination's code varies
  // with the case.
  const stereo::MultiFrame src = source.record(stereo::RedCyan), dst = destination.record(r.destinationCode);
  // Byte copies of both records, compared with memcmp after the call to show the record fields
  // were left as they were.
  const stereo::MultiFrame srcCopy = src, dstCopy = dst;
  Outcome run{};
  // The call runs inside a team of the given size, so the same inputs can be run at 1, 3 and 8
  // threads.
  testsupport::withTeam(threads, [&] {
    run.answer = r.routine(&src, &dst, false, false, path.alphaFlag, path.bytesPerPixel);
  });
  EXPECT_EQ(std::make_pair(source.eye1.bytes(), source.eye2.bytes()), sourceBefore) << "source written";
  EXPECT_TRUE(source.guardsIntact() && destination.guardsIntact()) << "guard bytes written";
  EXPECT_EQ(std::memcmp(&src, &srcCopy, sizeof src), 0);
  EXPECT_EQ(std::memcmp(&dst, &dstCopy, sizeof dst), 0);
  run.eye1 = destination.eye1.bytes();
  run.eye2 = destination.eye2.bytes();
  return run;
}

// The one-thread run is the reference: its answer and both eyes must match the 3- and 8-thread
// runs byte for byte.
TEST(GlassesContract, SameBytesForOneThreeAndEightThreads) {
  struct Size {
    int w, h;
  };
  for (const RoutineCase& r : kRoutines) {
    // Widths just under, at and just over 16 and 32, one very wide row, a single pixel, and a
    // frame of 2 columns by 41 rows, where a team has many rows and little work per row.
    for (const Size size : {Size{1, 1}, Size{15, 7}, Size{16, 3}, Size{33, 5}, Size{4097, 3}, Size{2, 41}}) {
      for (const auto& path : kPaths) {
        SCOPED_TRACE(testing::Message() << r.name << " " << size.w << "x" << size.h << " path " << path.name);
        const Outcome one = runOnFrame(r, size.w, size.h, path, 1);
        EXPECT_EQ(one.answer, r.kind == Kind::AlwaysFails ? -1 : 0);
        // Both eyes have the same size, so one all-0x5A vector serves as the unwritten state of
        // either.
        const std::vector<uint8_t> untouched(one.eye1.size(), 0x5A);
        if (r.kind == Kind::AlwaysFails) {
          EXPECT_EQ(one.eye1, untouched);
          EXPECT_EQ(one.eye2, untouched);
        }
        // Combiners may write only the destination's first eye, so the second must stay entirely
        // 0x5A.
        if (r.kind == Kind::Combine) {
          EXPECT_EQ(one.eye2, untouched) << "second eye written";
        }
        // With a 1 x 1 frame the 3- and 8-thread runs have more threads than pixels, which must
        // still give the same bytes.
        for (int threads : {3, 8}) {
          const Outcome many = runOnFrame(r, size.w, size.h, path, threads);
          EXPECT_EQ(many.answer, one.answer);
          EXPECT_EQ(many.eye1, one.eye1) << threads << " threads";
          EXPECT_EQ(many.eye2, one.eye2) << threads << " threads";
        }
      }
    }
  }
}

// Each pixel of a split or combine depends only on the source pixels at its
// own position: a whole frame equals its pixels run one by one. This pins row
// strides, the 3-byte step and the last row and column, in rows shorter and
// longer than the runs of 16 pixels the routines work in.
TEST(GlassesContract, EveryPixelEqualsItsOnePixelRun) {
  struct Size {
    int w, h;
  };
  for (const RoutineCase& r : kRoutines) {
    // The ChromaDepth splitter reads neighbouring pixels and the sepia-blue splitter writes
    // nothing, so neither has a one-pixel equivalent to compare with.
    if (r.kind != Kind::Split && r.kind != Kind::Combine) continue;
    for (const auto& path : kPaths) {
      // Sizes around the 16-pixel runs: 15, 16, 17, 31 and 33 columns, plus a 2-column frame, each
      // over several rows.
      for (const auto [W, H] : {Size{15, 7}, Size{2, 3}, Size{16, 2}, Size{17, 3}, Size{31, 2}, Size{33, 3}}) {
        SCOPED_TRACE(testing::Message() << r.name << " path " << path.name << " " << W << "x" << H);
        const int n = path.bytesPerPixel;
        TwoEyeFrame source(W, H, n), destination(W, H, n);
        glassestest::fillBoth(source);
        // The source record takes the default code, as the one-pixel runs of runOnePixel do, so
        // both runs see the same source record.
        const stereo::MultiFrame src = source.record(), dst = destination.record(r.destinationCode);
        // ASSERT ends this test at the first refused call, since the pixel comparisons below would
        // mean nothing without output.
        ASSERT_EQ(r.routine(&src, &dst, false, false, path.alphaFlag, n), 0);
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            const uint8_t* a = source.eye1.pixel(x, y);
            const uint8_t* b = source.eye2.pixel(x, y);
            // For 3-byte paths the alpha given is 0 and put ignores it; both runs use no swaps and
            // the path's alpha flag.
            const auto one = glassestest::runOnePixel(r.routine, {a[0], a[1], a[2], n == 4 ? a[3] : uint8_t(0)},
                                                      {b[0], b[1], b[2], n == 4 ? b[3] : uint8_t(0)}, n,
                                                      path.alphaFlag, false, false, r.destinationCode);
            ASSERT_EQ(glassestest::pixelBytes(destination.eye1, x, y), one.eye1) << x << "," << y;
            // Only splitters are checked on the second eye; combiners leave it alone, which the
            // thread test already checks.
            if (r.kind == Kind::Split) {
              ASSERT_EQ(glassestest::pixelBytes(destination.eye2, x, y), one.eye2) << x << "," << y;
            }
          }
        }
      }
    }
  }
}

// The refusals of the set-up checks, with their messages; nothing is written.
// A pixel-size argument larger than what the records hold is refused too.
TEST(GlassesContract, RefusalsTouchNothing) {
  // Every expected message pairs this caption with one of the set-up texts.
  const std::string caption = stereo::kSetupCaption;
  using Messages = std::vector<std::pair<std::string, std::string>>;
  // sourceBytes and destinationBytes are the records' pixel sizes, argument is the pixel size
  // passed to the routine, the drop flags pass a null record or clear its eye pointers, and
  // messages lists the (caption, text) pairs expected in order.
  struct Case {
    const char* what;
    int sourceBytes, destinationBytes, argument;
    bool dropSource, dropDestination, dropSourceEyes, dropDestinationEyes;
    Messages messages;
  };
  // Null records are refused without any message; cleared eyes and pixel-size mismatches are
  // refused with one. As the three size cases expect, the argument is held against the
  // destination's pixel size: 3/4 with argument 4 raises only the records text, while 4/3 with
  // argument 4 raises the records text and then the argument text.
  const Case cases[] = {
      {"no source record", 4, 4, 4, true, false, false, false, {}},
      {"no destination record", 4, 4, 4, false, true, false, false, {}},
      {"no source eyes", 4, 4, 4, false, false, true, false, {{caption, stereo::kNoSourceText}}},
      {"no destination eyes", 4, 4, 4, false, false, false, true, {{caption, stereo::kNoDestinationText}}},
      {"3-byte records, argument 4", 3, 3, 4, false, false, false, false, {{caption, stereo::kBitDepthArgumentText}}},
      {"3-byte source, argument 4", 3, 4, 4, false, false, false, false, {{caption, stereo::kBitDepthRecordsText}}},
      {"3-byte destination, argument 4", 4, 3, 4, false, false, false, false,
       {{caption, stereo::kBitDepthRecordsText}, {caption, stereo::kBitDepthArgumentText}}},
  };
  // The sepia-blue splitter is included, since its refusal here must also come with the right
  // messages.
  for (const RoutineCase& r : kRoutines) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << r.name << ": " << c.what);
      TwoEyeFrame source(6, 4, c.sourceBytes), destination(6, 4, c.destinationBytes, 0x5A);
      glassestest::fillBoth(source);
      stereo::MultiFrame src = source.record(), dst = destination.record(r.destinationCode);
      // Both eye pointers are cleared, so the record has no buffer at all to read or write.
      if (c.dropSourceEyes) src.pEye1_FrameData = src.pEye2_FrameData = nullptr;
      if (c.dropDestinationEyes) dst.pEye1_FrameData = dst.pEye2_FrameData = nullptr;
      // The recorder collects the messages raised while it lives, compared as a whole vector
      // below, so order and count both matter.
      platform::MessageRecorder recorder;
      EXPECT_EQ(r.routine(c.dropSource ? nullptr : &src, c.dropDestination ? nullptr : &dst, false, false, true,
                          c.argument),
                -1);
      EXPECT_EQ(recorder.messages(), c.messages);
      // A refused call must leave both destination eyes exactly as filled.
      EXPECT_EQ(destination.eye1.bytes(), std::vector<uint8_t>(destination.eye1.size(), 0x5A));
      EXPECT_EQ(destination.eye2.bytes(), std::vector<uint8_t>(destination.eye2.size(), 0x5A));
      EXPECT_TRUE(destination.guardsIntact() && source.guardsIntact());
    }
  }
}

// Nothing to do: a pixel size other than 3 or 4, or an empty frame. Every
// routine answers 0 having written nothing, except the sepia-blue splitter,
// which always fails.
TEST(GlassesContract, NothingToDoWritesNothing) {
  struct Case {
    const char* what;
    int bytesPerPixel, width, height;
  };
  const Case cases[] = {
      {"pixel size 2", 2, 5, 3}, {"pixel size 1", 1, 5, 3}, {"width 0", 4, 0, 3},
      {"height 0", 3, 5, 0},     {"width -3", 4, -3, 3},
  };
  for (const RoutineCase& r : kRoutines) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << r.name << ": " << c.what);
      // The frames always own 5 x 3 pixels of memory; only the destination record's width and
      // height are changed below, so a routine that wrote by the buffer's real size would change
      // bytes still expected to be 0x5A.
      TwoEyeFrame source(5, 3, c.bytesPerPixel), destination(5, 3, c.bytesPerPixel, 0x5A);
      glassestest::fillBoth(source);
      const stereo::MultiFrame src = source.record();
      stereo::MultiFrame dst = destination.record(r.destinationCode);
      // A negative width, as in the "width -3" case, must be handled like an empty frame.
      dst.eye1Width = c.width;
      dst.eye1Height = c.height;
      platform::MessageRecorder recorder;
      // Even here the sepia-blue splitter answers -1, yet the empty-messages check below holds for
      // it too.
      const bool refuses = r.kind == Kind::AlwaysFails;
      EXPECT_EQ(r.routine(&src, &dst, false, false, true, c.bytesPerPixel), refuses ? -1 : 0);
      // The records and the argument agree, so no case raises a set-up message, not even pixel
      // size 1 or 2.
      EXPECT_TRUE(recorder.messages().empty());
      EXPECT_EQ(destination.eye1.bytes(), std::vector<uint8_t>(destination.eye1.size(), 0x5A));
      EXPECT_EQ(destination.eye2.bytes(), std::vector<uint8_t>(destination.eye2.size(), 0x5A));
    }
  }
}

// A 3-byte argument on 4-byte records: after its message the routine works
// in 3-byte pixels, so the last quarter of each image stays as it was.
TEST(GlassesContract, SmallerArgumentWorksInItsOwnPixelSize) {
  constexpr int W = 5, H = 3;
  for (const RoutineCase& r : kRoutines) {
    // The sepia-blue splitter would refuse, so there is no output to compare.
    if (r.kind == Kind::AlwaysFails) continue;
    SCOPED_TRACE(r.name);
    // The 4-byte pair runs with the smaller argument; the 3-byte pair is the reference run of the
    // same bytes.
    TwoEyeFrame source4(W, H, 4), destination4(W, H, 4, 0x5A), source3(W, H, 3), destination3(W, H, 3, 0x5A);
    glassestest::fillBoth(source4);
    // The 3-byte frame holds the same bytes, read in 3-byte pixels.
    std::memcpy(source3.eye1.data(), source4.eye1.data(), source3.eye1.size());
    std::memcpy(source3.eye2.data(), source4.eye2.data(), source3.eye2.size());
    const stereo::MultiFrame src4 = source4.record(), dst4 = destination4.record(r.destinationCode);
    const stereo::MultiFrame src3 = source3.record(), dst3 = destination3.record(r.destinationCode);
    platform::MessageRecorder recorder;
    // With 4-byte records and argument 3 the routine still answers 0, after raising the argument
    // message once.
    ASSERT_EQ(r.routine(&src4, &dst4, false, false, true, 3), 0);
    EXPECT_EQ(recorder.messages(),
              (std::vector<std::pair<std::string, std::string>>{{stereo::kSetupCaption,
                                                                 stereo::kBitDepthArgumentText}}));
    // The reference: a genuine 3-byte run on the same leading bytes.
    ASSERT_EQ(r.routine(&src3, &dst3, false, false, true, 3), 0);
    // Copies the bytes in [from, to) of an image into a vector.
    const auto head = [](const testsupport::GuardedImage& image, std::size_t from, std::size_t to) {
      return std::vector<uint8_t>(image.data() + from, image.data() + to);
    };
    // For 5 x 3 pixels, used is 45 bytes and all is 60, so the last 15 bytes of each 4-byte eye
    // must stay 0x5A.
    const std::size_t used = std::size_t(W) * H * 3, all = std::size_t(W) * H * 4;
    // For combiners the second eyes of both runs stay 0x5A throughout, so this comparison also
    // holds for them.
    EXPECT_EQ(head(destination4.eye1, 0, used), destination3.eye1.bytes());
    EXPECT_EQ(head(destination4.eye2, 0, used), destination3.eye2.bytes());
    EXPECT_EQ(head(destination4.eye1, used, all), std::vector<uint8_t>(all - used, 0x5A));
    EXPECT_EQ(head(destination4.eye2, used, all), std::vector<uint8_t>(all - used, 0x5A));
  }
}

}  // namespace
