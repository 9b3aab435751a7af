// Top and bottom: eye 1 in the rows that come first in memory, eye 2 in the
// rest (H >> 1 rows on top; an odd height gives eye 2 the extra one).

#include <algorithm>

#include "platform/parallel.h"
#include "stereo/layout_run.h"
#include "stereo/layouts.h"

namespace stereo {

using detail::pixelAt;

int splitFromTopBottomToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                             bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        const int64_t half = s.height >> 1;
        // Eye 2 after eye 1 in each row: a destination whose two eyes are one
        // buffer ends with the bottom half.
        platform::parallelFor(0, s.height, 4 * s.rowBytes(), [&](int64_t y) {
          copyPixels<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(s.pEye1Src, s, 0, y >> 1), s.width);
          copyPixels<Path>(pixelAt<Path>(s.pEye2Dst, s, 0, y), pixelAt<Path>(s.pEye1Src, s, 0, half + (y >> 1)),
                           s.width);
        });
      });
}

int combineFromEyesToTopBottom(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                               bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        const int64_t half = s.height >> 1;
        const int64_t last = s.height - 1;
        // One writer per destination row, holding the later of the two eye
        // rows that fold into it; the middle row of an odd height is eye 2's.
        platform::parallelFor(0, s.height, 2 * s.rowBytes(), [&](int64_t row) {
          const uint8_t* from = row < half ? pixelAt<Path>(s.pEye1Src, s, 0, 2 * row + 1)
                                           : pixelAt<Path>(s.pEye2Src, s, 0, std::min(2 * (row - half) + 1, last));
          copyPixels<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, row), from, s.width);
        });
      });
}

}  // namespace stereo
