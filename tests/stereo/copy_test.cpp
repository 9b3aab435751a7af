// Frames to Frames and the Copy output: which image ends in which buffer for
// every shape of record and both swap flags, and their own refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message.h"
#include "stereo/setup.h"
#include "tests/stereo/helpers.h"

namespace {

using namespace stereotest;

// Every destination in this file is 5 x 3, so a whole image is 15 pixels. The size test below
// varies only the source around it.
constexpr int kW = 5, kH = 3;

// Which buffers a record points at: two images, one image twice, or one eye
// missing.
enum class Shape { Two, One, NoSecond, NoFirst };

// Used only to label traces. The final return covers values outside the four enumerators.
const char* nameOf(Shape s) {
  switch (s) {
    case Shape::Two: return "two images";
    case Shape::One: return "one image";
    case Shape::NoSecond: return "no second eye";
    case Shape::NoFirst: return "no first eye";
  }
  return "";
}

stereo::MultiFrame shaped(TwoEyeFrame& f, Shape shape) {
  stereo::MultiFrame r = f.record();
  if (shape == Shape::One) r.pEye2_FrameData = r.pEye1_FrameData;
  if (shape == Shape::NoSecond) r.pEye2_FrameData = nullptr;
  if (shape == Shape::NoFirst) r.pEye1_FrameData = nullptr;
  return r;
}

// What a destination buffer holds afterwards: source image A (eye 1), B (eye 2)
// or its old contents.
enum Content : char { A = 'A', B = 'B', Old = '-' };

// One row of expectations. eye1 and eye2 always name dst.eye1 and dst.eye2, even when the shaped
// record hides one of them. For example, a NoFirst destination expects Old in eye1 because the
// routine never sees that buffer.
struct Placement {
  Shape source, destination;
  bool swapS, swapD;
  Content eye1, eye2;  // the destination's two buffers
};

// Old requires every byte to still equal kUntouched. A or B requires each of the kW x kH pixels to
// match source eye 1 or eye 2 at the same coordinates, so the image must have exactly that size.
void expectContent(const GuardedImage& image, Content c, const char* which) {
  SCOPED_TRACE(which);
  if (c == Old) {
    EXPECT_EQ(image.bytes(), std::vector<uint8_t>(image.size(), kUntouched));
    return;
  }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_TRUE(pixelFrom(image, x, y, c == A ? 1 : 2, x, y, false));
}

// Each row runs at 3 and 4 bytes per pixel on fresh frames. The source eyes carry distinct
// encodings 1 and 2, and the destination is filled with kUntouched, so a buffer that was never
// written is recognisable as Old. Every row must return 0, record no message and leave all guards
// intact.
void runPlacements(const std::vector<Placement>& table, stereo::CopyRoutine routine) {
  for (int bpp : {3, 4}) {
    for (const Placement& p : table) {
      SCOPED_TRACE(std::string(nameOf(p.source)) + " -> " + nameOf(p.destination) + (p.swapS ? " swapSourceEyes" : "") +
                   (p.swapD ? " swapDestinationEyes" : "") + ", " + std::to_string(bpp) + " bytes");
      TwoEyeFrame src(kW, kH, bpp), dst(kW, kH, bpp, kUntouched);
      testsupport::fillEncoded(src.eye1, 1);
      testsupport::fillEncoded(src.eye2, 2);
      stereo::MultiFrame s = shaped(src, p.source), d = shaped(dst, p.destination);
      platform::MessageRecorder recorder;
      ASSERT_EQ(routine(&s, &d, p.swapS, p.swapD, bpp), 0);
      expectContent(dst.eye1, p.eye1, "destination eye 1");
      expectContent(dst.eye2, p.eye2, "destination eye 2");
      EXPECT_TRUE(recorder.messages().empty());
      EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
    }
  }
}

TEST(StereoFramesCopy, EachDestinationEyeReceivesItsSourceEye) {
  // The two swap flags each exchange the eyes, so setting both restores A, B. A one-image source
  // fills both buffers with its only image. A NoFirst source yields B in both buffers whatever
  // swapS says.
  runPlacements(
      {
          {Shape::Two, Shape::Two, false, false, A, B},
          {Shape::Two, Shape::Two, true, false, B, A},
          {Shape::Two, Shape::Two, false, true, B, A},
          {Shape::Two, Shape::Two, true, true, A, B},  // the two swaps cancel
          {Shape::One, Shape::Two, false, false, A, A},
          {Shape::Two, Shape::One, false, false, A, Old},  // one buffer: source eye 1 only
          {Shape::Two, Shape::One, true, false, B, Old},
          {Shape::NoSecond, Shape::Two, false, false, A, A},
          {Shape::NoFirst, Shape::Two, false, false, B, B},
          {Shape::NoFirst, Shape::Two, true, false, B, B},
          {Shape::Two, Shape::NoSecond, false, false, A, Old},
          {Shape::Two, Shape::NoSecond, false, true, A, Old},
          {Shape::Two, Shape::NoFirst, false, false, Old, A},
      },
      stereo::copyFromFramesToFrames);
}

// A one-image source whose image is also one of the destination's buffers:
// that buffer keeps it and the other one receives it.
TEST(StereoFramesCopy, OneImageSourceSharedWithTheDestination) {
  for (int bpp : {3, 4}) {
    for (bool sharedFirst : kFlags) {
      SCOPED_TRACE(std::to_string(bpp) + " bytes, shared as destination eye " + (sharedFirst ? "1" : "2"));
      GuardedImage image(kW, kH, bpp), other(kW, kH, bpp, kUntouched);
      testsupport::fillEncoded(image, 1);
      // Like Shape::One, this source record names the same image for both eyes.
      const stereo::MultiFrame s = recordOf(image.data(), image.data(), kW, kH, bpp);
      const stereo::MultiFrame d = sharedFirst ? recordOf(image.data(), other.data(), kW, kH, bpp)
                                               : recordOf(other.data(), image.data(), kW, kH, bpp);
      ASSERT_EQ(stereo::copyFromFramesToFrames(&s, &d, false, false, bpp), 0);
      // The shared buffer is both read and written, and it must still hold A afterwards.
      expectContent(image, A, "the shared image");
      expectContent(other, A, "the other destination buffer");
      EXPECT_TRUE(image.guardsIntact() && other.guardsIntact());
    }
  }
}

TEST(StereoCopyOutput, OneSourceEyeReachesOneDestinationBuffer) {
  runPlacements(
      {
          {Shape::Two, Shape::Two, false, false, A, Old},
          {Shape::Two, Shape::Two, true, false, B, Old},
          {Shape::Two, Shape::Two, false, true, Old, A},
          {Shape::Two, Shape::Two, true, true, Old, B},
          {Shape::NoFirst, Shape::Two, false, false, B, Old},
          {Shape::NoSecond, Shape::Two, true, false, A, Old},
          {Shape::Two, Shape::NoFirst, false, false, Old, A},
      },
      stereo::combineFromEyesToCopy);
}

TEST(StereoCopyOutput, OntoItsOwnRecordCopiesOnlyAcrossEyes) {
  TwoEyeFrame f(kW, kH, 4);
  testsupport::fillEncoded(f.eye1, 1);
  testsupport::fillEncoded(f.eye2, 2);
  stereo::MultiFrame r = f.record();
  // Snapshot taken before both calls, so eye 2 can be shown unchanged after each one.
  const auto eye2 = f.eye2.bytes();
  ASSERT_EQ(stereo::combineFromEyesToCopy(&r, &r, false, false, 4), 0);
  expectContent(f.eye1, A, "eye 1 unchanged");
  EXPECT_EQ(f.eye2.bytes(), eye2);
  // With swapS, eye 2's image is copied onto eye 1, which then holds B.
  ASSERT_EQ(stereo::combineFromEyesToCopy(&r, &r, true, false, 4), 0);
  expectContent(f.eye1, B, "eye 1 takes eye 2");
  EXPECT_EQ(f.eye2.bytes(), eye2);
}

// Nothing is copied when the sizes differ, so the answer is a failure. A
// source smaller than the destination is refused by the set-up checks before
// the sizes are compared: no scaling message, and nothing read past it.
TEST(StereoCopyOutput, DifferentSizesAreRefused) {
  const Messages scaling{{"Error.", "Scaling for split from copy to eyes, unsupported for now."}};
  struct Case {
    int w, h;
    Messages messages;
  };
  // The first three sources are larger in at least one dimension and produce the scaling message.
  // The last three are smaller and are refused silently.
  const Case cases[] = {
      {kW + 8, kH, scaling}, {kW, kH + 1, scaling}, {kW + 1, kH + 1, scaling},
      {kW - 1, kH, {}},      {kW, kH - 1, {}},      {1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    TwoEyeFrame src(c.w, c.h, 3), dst(kW, kH, 3, kUntouched);
    testsupport::fillEncoded(src.eye1, 1);
    stereo::MultiFrame sr = src.record(), dr = dst.record();
    platform::MessageRecorder recorder;
    // All six cases fail with -1, and both destination buffers keep kUntouched.
    EXPECT_EQ(stereo::combineFromEyesToCopy(&sr, &dr, false, false, 3), -1);
    EXPECT_EQ(recorder.messages(), c.messages);
    expectContent(dst.eye1, Old, "destination eye 1");
    expectContent(dst.eye2, Old, "destination eye 2");
    EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
  }
}

TEST(StereoCopyRoutines, PixelSizesOtherThanThreeOrFour) {
  for (int bpp : {2, 5, 0, -1}) {
    SCOPED_TRACE(std::to_string(bpp) + " bytes");
    // The images are allocated at 4 bytes per pixel. Only the records' field and the argument
    // carry the unsupported size.
    TwoEyeFrame src(kW, kH, 4), dst(kW, kH, 4, kUntouched);
    testsupport::fillEncoded(src.eye1, 1);
    stereo::MultiFrame s = src.record(), d = dst.record();
    // The record fields are set to the same value as the argument passed below, so the two agree.
    s.bytesPerPixel = d.bytesPerPixel = bpp;
    {
      // Each call has its own recorder in its own block, so each message list holds only that
      // routine's output.
      platform::MessageRecorder recorder;
      EXPECT_EQ(stereo::copyFromFramesToFrames(&s, &d, false, false, bpp), -1);
      EXPECT_EQ(recorder.messages(), (Messages{{"copyFromFramesToFrames Error.",
                                                "No support unless 24bit or 32bit pixeldata for this function."}}));
    }
    {
      platform::MessageRecorder recorder;
      // Unlike the frames copy, the Copy output returns 0 with no message for these sizes.
      EXPECT_EQ(stereo::combineFromEyesToCopy(&s, &d, false, false, bpp), 0);
      EXPECT_TRUE(recorder.messages().empty());
    }
    // Neither routine wrote anything, so both destination buffers still hold kUntouched.
    expectContent(dst.eye1, Old, "destination eye 1");
    expectContent(dst.eye2, Old, "destination eye 2");
  }
}

}  // namespace
