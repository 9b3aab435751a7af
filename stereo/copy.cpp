// The two routines that move whole eye images: Frames to Frames, and the Copy
// output (one image for both eyes). Alpha bytes travel with the rest.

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

// Converting a record onto itself costs nothing.
void copyImage(uint8_t* to, const uint8_t* from, int64_t bytes) {
  if (to != from && bytes > 0) platform::parallelCopy(to, from, static_cast<std::size_t>(bytes));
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
  copyImage(s.pEye1Dst, s.pEye1Src, n);
  // A one-image destination takes the first source eye only; a one-image
  // source goes to both destination eyes.
  if (s.pEye2Dst != s.pEye1Dst) copyImage(s.pEye2Dst, s.pEye2Src, n);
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
  copyImage(s.pEye1Dst, s.pEye1Src, imageBytes(s));
  return 0;
}

}  // namespace stereo
