#pragma once
// What every split and combine routine of the spatial layouts shares: the
// set-up block, then one row loop instantiated for the chosen pixel path.

#include <cstdint>

#include "stereo/frames.h"
#include "stereo/pixel.h"
#include "stereo/setup.h"

namespace stereo::detail {

// Calls rows(PathTag{}, setup) once the block has passed and there is a pixel
// to write. Answers the block's refusal, or 0.
template <class Rows>
[[nodiscard]] int runLayout(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                            bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel, Rows&& rows) {
  ConversionSetup setup{};
  if (Qov_Multi_InsideConversionFunctionsDataSetupInc(source, destination, swapSourceEyes, swapDestinationEyes,
                                                      alphaFlag, bytesPerPixel, setup) != 0) {
    return -1;
  }
  if (setup.width <= 0 || setup.height <= 0) return 0;
  withPath(setup.path, [&](auto path) { rows(path, setup); });
  return 0;
}

// Start of pixel (x, y) in an image of the set-up's width and pixel size.
template <class Path, class Byte>
inline Byte* pixelAt(Byte* image, const ConversionSetup& setup, int64_t x, int64_t y) {
  return image + (y * setup.width + x) * Path::kBytes;
}

}  // namespace stereo::detail
