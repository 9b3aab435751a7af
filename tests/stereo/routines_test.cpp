// What every split, combine and copy routine shares: the refusals of the
// set-up block with nothing touched, missing eye buffers, and the bytes of a
// pass-by-pass reference on any number of threads, none written outside the
// buffers.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/message.h"
#include "stereo/setup.h"
#include "tests/stereo/helpers.h"
#include "tests/support/team.h"

namespace {

using namespace stereotest;

const platform::MessageRecorder::Entry kFramesCopyPixelSize{
    "copyFromFramesToFrames Error.", "No support unless 24bit or 32bit pixeldata for this function."};

// Source and destination of one call, with noise in the source and a known
// fill in the destination.
struct Scene {
  Scene(int w, int h, int srcBpp, int dstBpp) : src(w, h, srcBpp), dst(w, h, dstBpp, kUntouched) {
    fillNoise(src.eye1, 1);
    fillNoise(src.eye2, 2);
  }
  std::vector<std::vector<uint8_t>> all() const {
    return {src.eye1.bytes(), src.eye2.bytes(), dst.eye1.bytes(), dst.eye2.bytes()};
  }
  bool guardsIntact() const { return src.guardsIntact() && dst.guardsIntact(); }
  TwoEyeFrame src, dst;
};

// Every refusal leaves all four buffers as they were.
TEST(StereoRoutines, RefusalsTouchNothing) {
  struct Case {
    const char* name;
    int srcBpp, dstBpp, argument;
    bool noSourceRecord, noDestinationRecord, noSourceEyes, noDestinationEyes;
    int result;
    Messages messages;
  };
  const Case cases[] = {
      {"no source record", 4, 4, 4, true, false, false, false, -1, {}},
      {"no destination record", 4, 4, 4, false, true, false, false, -1, {}},
      {"no source eyes", 4, 4, 4, false, false, true, false, -1, {kNoSource}},
      {"no destination eyes", 3, 3, 3, false, false, false, true, -1, {kNoDestination}},
      {"pixel size 2", 2, 2, 2, false, false, false, false, 0, {}},
      {"pixel size 5", 4, 4, 5, false, false, false, false, 0, {kArgumentDiffers}},
      // Larger than the records' pixels: the buffers would be overrun.
      {"3-byte records, argument 4", 3, 3, 4, false, false, false, false, -1, {kArgumentDiffers}},
      {"3-byte source, 4-byte destination, argument 4", 3, 4, 4, false, false, false, false, -1, {kRecordsDiffer}},
  };
  for (const Routine& r : kRoutines) {
    for (const Case& c : cases) {
      for (bool alpha : kFlags) {
        SCOPED_TRACE(std::string(r.name) + ": " + c.name + (alpha ? ", alpha flag" : ""));
        Scene scene(5, 4, c.srcBpp, c.dstBpp);
        stereo::MultiFrame s = scene.src.record(), d = scene.dst.record();
        if (c.noSourceEyes) s.pEye1_FrameData = s.pEye2_FrameData = nullptr;
        if (c.noDestinationEyes) d.pEye1_FrameData = d.pEye2_FrameData = nullptr;
        const auto before = scene.all();
        platform::MessageRecorder recorder;
        const int result = r.run(c.noSourceRecord ? nullptr : &s, c.noDestinationRecord ? nullptr : &d, false, false,
                                 alpha, c.argument);
        Messages expected = c.messages;
        int expectedResult = c.result;
        // The frames copy refuses a pixel size it has no path for, with its own message.
        const bool noPath = c.argument != 3 && c.argument != 4;
        if (r.run == framesCopy && noPath && expectedResult == 0) {
          expected.push_back(kFramesCopyPixelSize);
          expectedResult = -1;
        }
        EXPECT_EQ(result, expectedResult);
        EXPECT_EQ(recorder.messages(), expected);
        EXPECT_EQ(scene.all(), before);
        EXPECT_TRUE(scene.guardsIntact());
      }
    }
  }
}

// Called at 3 bytes on a 4-byte destination record, a routine reports the
// mismatch and works in 3-byte pixels, as it would on a 3-byte destination.
TEST(StereoRoutines, SmallerArgumentRunsAtTheArgumentsPixelSize) {
  for (const Routine& r : kRoutines) {
    SCOPED_TRACE(r.name);
    Scene wide(5, 4, 3, 4), exact(5, 4, 3, 3);
    stereo::MultiFrame ws = wide.src.record(), wd = wide.dst.record();
    stereo::MultiFrame es = exact.src.record(), ed = exact.dst.record();
    platform::MessageRecorder recorder;
    ASSERT_EQ(r.run(&ws, &wd, false, false, true, 3), 0);
    EXPECT_EQ(recorder.messages(), (Messages{kRecordsDiffer, kArgumentDiffers}));
    ASSERT_EQ(r.run(&es, &ed, false, false, true, 3), 0);
    for (auto [w, e] : {std::pair{&wide.dst.eye1, &exact.dst.eye1}, std::pair{&wide.dst.eye2, &exact.dst.eye2}}) {
      std::vector<uint8_t> expected = e->bytes();
      expected.resize(w->size(), kUntouched);
      EXPECT_EQ(w->bytes(), expected);
    }
    EXPECT_TRUE(wide.guardsIntact());
  }
}

// A missing source eye is the other eye of the pair: the routine gives what it
// gives on a source whose two eyes hold that one picture.
TEST(StereoRoutines, MissingSourceEyeStandsInForByTheOther) {
  for (const Routine& r : kRoutines) {
    for (const PathCase& path : kPaths) {
      for (int missing : {1, 2}) {
        for (bool swapS : kFlags) {
          SCOPED_TRACE(std::string(r.name) + " path " + path.name + ", no eye " + std::to_string(missing) +
                       (swapS ? ", swapSourceEyes" : ""));
          Scene scene(7, 5, path.bytesPerPixel, path.bytesPerPixel);
          Scene reference(7, 5, path.bytesPerPixel, path.bytesPerPixel);
          const int present = 3 - missing;
          for (GuardedImage* eye : {&reference.src.eye1, &reference.src.eye2}) fillNoise(*eye, present);
          stereo::MultiFrame s = scene.src.record(), d = scene.dst.record();
          (missing == 1 ? s.pEye1_FrameData : s.pEye2_FrameData) = nullptr;
          stereo::MultiFrame rs = reference.src.record(), rd = reference.dst.record();
          ASSERT_EQ(r.run(&s, &d, swapS, false, path.alphaFlag, path.bytesPerPixel), 0);
          ASSERT_EQ(r.run(&rs, &rd, swapS, false, path.alphaFlag, path.bytesPerPixel), 0);
          EXPECT_EQ(scene.dst.eye1.bytes(), reference.dst.eye1.bytes());
          EXPECT_EQ(scene.dst.eye2.bytes(), reference.dst.eye2.bytes());
          EXPECT_TRUE(scene.guardsIntact());
        }
      }
    }
  }
}

// A destination with one buffer (the other pointer missing, or both naming it)
// ends as the buffer written last would on a full destination: the second
// eye for a split, the packed frame or first eye otherwise.
TEST(StereoRoutines, OneDestinationBufferTakesWhatIsWrittenLast) {
  enum class One { NoFirst, NoSecond, Shared };
  for (const Routine& r : kRoutines) {
    for (const PathCase& path : kPaths) {
      for (One shape : {One::NoFirst, One::NoSecond, One::Shared}) {
        SCOPED_TRACE(std::string(r.name) + " path " + path.name +
                     (shape == One::NoFirst ? ", no eye 1" : shape == One::NoSecond ? ", no eye 2" : ", one buffer"));
        Scene full(7, 5, path.bytesPerPixel, path.bytesPerPixel);
        Scene one(7, 5, path.bytesPerPixel, path.bytesPerPixel);
        stereo::MultiFrame fs = full.src.record(), fd = full.dst.record();
        stereo::MultiFrame s = one.src.record(), d = one.dst.record();
        GuardedImage& kept = shape == One::NoFirst ? one.dst.eye2 : one.dst.eye1;
        GuardedImage& unused = shape == One::NoFirst ? one.dst.eye1 : one.dst.eye2;
        d.pEye1_FrameData = shape == One::NoFirst ? nullptr : kept.data();
        d.pEye2_FrameData = shape == One::NoSecond ? nullptr : kept.data();
        ASSERT_EQ(r.run(&fs, &fd, false, false, path.alphaFlag, path.bytesPerPixel), 0);
        ASSERT_EQ(r.run(&s, &d, false, false, path.alphaFlag, path.bytesPerPixel), 0);
        const GuardedImage& last = r.kind == Kind::Split ? full.dst.eye2 : full.dst.eye1;
        EXPECT_EQ(kept.bytes(), last.bytes());
        EXPECT_EQ(unused.bytes(), std::vector<uint8_t>(unused.size(), kUntouched));
        EXPECT_TRUE(one.guardsIntact());
      }
    }
  }
}

// Random frames of awkward sizes against the pass-by-pass reference, on 1, 3
// and 8 threads: the same bytes every time, the sources unchanged and every
// guard byte intact. The widths put rows on both sides of the routines' runs
// of 16 and 32 pixels and of 48 bytes.
TEST(StereoRoutines, MatchTheReferenceOnAnyNumberOfThreads) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1},  {2, 2},  {3, 2},  {3, 3},  {6, 6},  {15, 7}, {5, 17},  {16, 3},   {17, 3},
                        {31, 3}, {32, 4}, {33, 3}, {47, 3}, {49, 3}, {65, 3}, {97, 4},  {99, 3},   {4097, 3},
                        {131, 9}, {64, 61}};
  for (const Routine& r : kRoutines) {
    for (const PathCase& path : kPaths) {
      for (const Size size : sizes) {
        for (bool swap : kFlags) {  // both eye swaps at once; each alone is pinned by the layout tables
          SCOPED_TRACE(std::string(r.name) + " path " + path.name + " " + std::to_string(size.w) + " x " +
                       std::to_string(size.h) + (swap ? ", both eye swaps" : ""));
          Scene expected(size.w, size.h, path.bytesPerPixel, path.bytesPerPixel);
          GuardedImage* s1 = &expected.src.eye1;
          GuardedImage* s2 = &expected.src.eye2;
          GuardedImage* d1 = &expected.dst.eye1;
          GuardedImage* d2 = &expected.dst.eye2;
          if (swap) {
            std::swap(s1, s2);
            std::swap(d1, d2);
          }
          r.reference({s1->data(), s2->data(), d1->data(), d2->data(), size.w, size.h, path.bytesPerPixel,
                       path.alphaFlag});
          for (int threads : {1, 3, 8}) {
            Scene scene(size.w, size.h, path.bytesPerPixel, path.bytesPerPixel);
            stereo::MultiFrame s = scene.src.record(), d = scene.dst.record();
            int result = -1;
            testsupport::withTeam(threads, [&] {
              result = r.run(&s, &d, swap, swap, path.alphaFlag, path.bytesPerPixel);
            });
            ASSERT_EQ(result, 0) << threads << " threads";
            ASSERT_EQ(scene.all(), expected.all()) << threads << " threads";
            EXPECT_TRUE(scene.guardsIntact()) << threads << " threads";
          }
        }
      }
    }
  }
}

TEST(StereoRoutines, EmptyFramesWriteNothing) {
  struct Size {
    int w, h;
  };
  for (const Routine& r : kRoutines) {
    for (const Size size : {Size{0, 4}, Size{4, 0}, Size{-3, 4}, Size{4, -1}}) {
      SCOPED_TRACE(std::string(r.name) + " " + std::to_string(size.w) + " x " + std::to_string(size.h));
      Scene scene(4, 4, 4, 4);
      stereo::MultiFrame s = scene.src.record(), d = scene.dst.record();
      for (stereo::MultiFrame* m : {&s, &d}) {
        m->eye1Width = m->eye2Width = size.w;
        m->eye1Height = m->eye2Height = size.h;
      }
      const auto before = scene.all();
      EXPECT_EQ(r.run(&s, &d, false, false, true, 4), 0);
      EXPECT_EQ(scene.all(), before);
    }
  }
}

}  // namespace
