#pragma once
// Shared by the layout tests: the pixel paths, the routines under one
// signature, noise frames and a check that a pixel came from a given source.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/message.h"
#include "stereo/frames.h"
#include "stereo/layouts.h"
#include "stereo/setup.h"
#include "tests/stereo/reference.h"
#include "tests/support/frames.h"
#include "tests/support/paths.h"

namespace stereotest {

using testsupport::encodedByte;
using testsupport::GuardedImage;
using testsupport::TwoEyeFrame;

// What a destination holds before a call, so that untouched bytes show.
inline constexpr uint8_t kUntouched = 0x5A;

using Messages = std::vector<platform::MessageRecorder::Entry>;
inline const platform::MessageRecorder::Entry kRecordsDiffer{"Error", stereo::kBitDepthRecordsText};
inline const platform::MessageRecorder::Entry kArgumentDiffers{"Error", stereo::kBitDepthArgumentText};
inline const platform::MessageRecorder::Entry kNoSource{"Error", stereo::kNoSourceText};
inline const platform::MessageRecorder::Entry kNoDestination{"Error", stereo::kNoDestinationText};

using testsupport::kPaths;
using testsupport::PathCase;

inline const bool kFlags[] = {false, true};

enum class Kind { Split, Combine, Copy };

struct Routine {
  const char* name;
  stereo::LayoutRoutine run;
  Kind kind;
  Reference reference;
};

// The copy routines take no alpha flag; they are called here with the same
// arguments as the others.
inline int framesCopy(const stereo::MultiFrame* s, const stereo::MultiFrame* d, bool swapS, bool swapD, bool,
                      int32_t bpp) {
  return stereo::copyFromFramesToFrames(s, d, swapS, swapD, bpp);
}
inline int copyOutput(const stereo::MultiFrame* s, const stereo::MultiFrame* d, bool swapS, bool swapD, bool,
                      int32_t bpp) {
  return stereo::combineFromEyesToCopy(s, d, swapS, swapD, bpp);
}

inline const Routine kRoutines[] = {
    {"copyFromFramesToFrames", framesCopy, Kind::Copy, referenceFramesCopy},
    {"combineFromEyesToCopy", copyOutput, Kind::Copy, referenceCopyOutput},
    {"splitFromSideBySideToEyes", stereo::splitFromSideBySideToEyes, Kind::Split, referenceSideBySideSplit},
    {"combineFromEyesToSideBySide", stereo::combineFromEyesToSideBySide, Kind::Combine, referenceSideBySideCombine},
    {"splitFromTopBottomToEyes", stereo::splitFromTopBottomToEyes, Kind::Split, referenceTopBottomSplit},
    {"combineFromEyesToTopBottom", stereo::combineFromEyesToTopBottom, Kind::Combine, referenceTopBottomCombine},
    {"combineFromEyesToLines", stereo::combineFromEyesToLines, Kind::Combine, referenceLines},
    {"combineFromEyesToColumns", stereo::combineFromEyesToColumns, Kind::Combine, referenceColumns},
    {"combineFromEyesToCheckerboard", stereo::combineFromEyesToCheckerboard, Kind::Combine, referenceCheckerboard},
};

// Deterministic bytes that differ between seeds.
inline void fillNoise(GuardedImage& image, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 1u;
  uint8_t* p = image.data();
  for (std::size_t i = 0; i < image.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    p[i] = static_cast<uint8_t>(state >> 24);
  }
}

// A record over two images that may be absent or shared.
inline stereo::MultiFrame recordOf(uint8_t* eye1, uint8_t* eye2, int width, int height, int bytesPerPixel) {
  return {stereo::Frames, bytesPerPixel, eye1, width, height, eye2, width, height};
}

// Pixel (x, y) of `image` holds pixel (sx, sy) of an image filled with
// fillEncoded(eye); alpha 255 instead when the path writes opaque alpha.
inline ::testing::AssertionResult pixelFrom(const GuardedImage& image, int x, int y, int eye, int sx, int sy,
                                            bool opaque) {
  const uint8_t* p = image.pixel(x, y);
  for (int k = 0; k < image.bytesPerPixel(); ++k) {
    const int expected = (k == 3 && opaque) ? 255 : encodedByte(eye, sx, sy, k);
    if (p[k] != expected) {
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") byte " << k << " is " << int(p[k])
                                           << ", expected eye " << eye << " (" << sx << ", " << sy
                                           << ") = " << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace stereotest
