// The two routines that move whole eye images: Frames to Frames, and the Copy
// output (one image for both eyes). Alpha bytes travel with the rest.

#include <initializer_list>

#include "platform/message.h"
#include "platform/parallel.h"
#include "stereo/layouts.h"
#include "stereo/setup.h"

namespace stereo {
namespace {

inline constexpr const char* kFramesCopyCaption = "copyFromFramesToFrames Error.";
inline constexpr const char* kFramesCopyPixelSizeText = "No support unless 24bit or 32bit pixeldata for this function.";
inline constexpr const char* kScalingCaption = "Error.";
inline constexpr const char* kScalingText = "Scaling for split from copy to eyes, unsupported for now.";

// Copies `from` into `to` and, when given, `alsoTo`, in one pass over it.
// Converting a record onto itself costs nothing: a target that is the image
// itself is skipped.
void copyImage(const uint8_t* from, uint8_t* to, int64_t bytes, uint8_t* alsoTo = nullptr) {
  void* targets[2];
  int count = 0;
  for (uint8_t* target : {to, alsoTo}) {
    if (target != nullptr && target != from) targets[count++] = target;
  }
  if (count > 0 && bytes > 0) platform::parallelCopy(from, targets, count, static_cast<std::size_t>(bytes));
}

int64_t imageBytes(const ConversionSetup& s) { return s.pixelCount() * s.bytesPerPixel; }

}  // namespace

int copyFromFramesToFrames(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                           bool swapDestinationEyes, int32_t bytesPerPixel) {
  ConversionSetup s{};
  if (Qov_Multi_InsideConversionFunctionsDataSetupInc(source, destination, swapSourceEyes, swapDestinationEyes,
                                                      true, bytesPerPixel, s) != 0) {
    return -1;
  }
  if (s.path == PixelPath::None) {
    platform::showMessage(kFramesCopyCaption, kFramesCopyPixelSizeText);
    return -1;
  }
  const int64_t n = imageBytes(s);
  if (s.pEye2Dst == s.pEye1Dst) {
    // A one-image destination takes the first source eye only.
    copyImage(s.pEye1Src, s.pEye1Dst, n);
  } else if (s.pEye2Src == s.pEye1Src) {
    // A one-image source goes to both destination eyes: one read, two writes.
    copyImage(s.pEye1Src, s.pEye1Dst, n, s.pEye2Dst);
  } else {
    copyImage(s.pEye1Src, s.pEye1Dst, n);
    copyImage(s.pEye2Src, s.pEye2Dst, n);
  }
  return 0;
}

int combineFromEyesToCopy(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                          bool swapDestinationEyes, int32_t bytesPerPixel) {
  ConversionSetup s{};
  if (Qov_Multi_InsideConversionFunctionsDataSetupInc(source, destination, swapSourceEyes, swapDestinationEyes,
                                                      true, bytesPerPixel, s) != 0) {
    return -1;
  }
  if (s.path == PixelPath::None) return 0;
  // Nothing was copied, so the answer is a failure.
  if (source->eye1Width != destination->eye1Width || source->eye1Height != destination->eye1Height) {
    platform::showMessage(kScalingCaption, kScalingText);
    return -1;
  }
  copyImage(s.pEye1Src, s.pEye1Dst, imageBytes(s));
  return 0;
}

}  // namespace stereo
