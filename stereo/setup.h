#pragma once
// The block of checks and preparations every split, combine and copy routine
// opens with.

#include <cstdint>

#include "stereo/frames.h"
#include "stereo/pixel.h"

namespace stereo {

inline constexpr const char* kBitDepthRecordsText =
    "Conversion between bitdepths not yet supported for input/output frames, needs to be same bitdepth";
inline constexpr const char* kBitDepthArgumentText =
    "Conversion between bitdepths not yet supported for input/output frames (specified bitdepth differs "
    "from input/output), needs to be same bitdepth";
inline constexpr const char* kNoSourceText =
    "No data for source (pEye1Src == pEye2Src == NULL in Qov_Multi_InsideConversionFunctionsDataSetupInc)";
// The destination text names pEye1Src as written.
inline constexpr const char* kNoDestinationText =
    "No data for destination (pEye1Src == pEye2Src == NULL in "
    "Qov_Multi_InsideConversionFunctionsDataSetupInc)";
inline constexpr const char* kSetupCaption = "Error";

struct ConversionSetup {
  // After the eye swaps; a missing eye is replaced by the other of its pair,
  // so all four are set whenever the checks pass.
  const uint8_t* pEye1Src;
  const uint8_t* pEye2Src;
  uint8_t* pEye1Dst;
  uint8_t* pEye2Dst;
  int32_t width;   // W and H of both sides: the destination's eye-1 size
  int32_t height;
  int32_t bytesPerPixel;
  PixelPath path;  // None: answer 0 without touching anything

  int64_t pixelCount() const { return width > 0 && height > 0 ? int64_t{width} * height : 0; }
  int64_t rowBytes() const { return int64_t{width} * bytesPerPixel; }
};

// Answers 0 with `out` filled, or -1 after its messages (none for a missing
// record). Refuses with -1, touching nothing, when the pixel-size argument
// exceeds what either record's buffers hold or a buffer holds fewer than
// W x H pixels by its record's own size fields.
[[nodiscard]] int Qov_Multi_InsideConversionFunctionsDataSetupInc(const MultiFrame* source,
                                                                  const MultiFrame* destination,
                                                                  bool swapSourceEyes,
                                                                  bool swapDestinationEyes,
                                                                  bool alphaFlag, int32_t bytesPerPixel,
                                                                  ConversionSetup& out);

}  // namespace stereo
