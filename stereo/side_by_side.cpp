// Side by side: eye 1 in the left half of every row, eye 2 in the right half
// (half = W >> 1 columns on the left; an odd width gives eye 2 the extra one).

#include "platform/parallel.h"
#include "stereo/layout_run.h"
#include "stereo/layouts.h"

namespace stereo {
namespace {

using detail::pixelAt;

// Eye column x takes half column x >> 1: pairs first, then the single last
// column of an odd width.
template <class Path>
void doubleColumns(uint8_t* eye, const uint8_t* half, int32_t width) {
  constexpr int64_t b = Path::kBytes;
  const int64_t pairs = width >> 1;
  for (int64_t j = 0; j < pairs; ++j) {
    copyPixels<Path>(eye + 2 * j * b, half + j * b, 1);
    copyPixels<Path>(eye + (2 * j + 1) * b, half + j * b, 1);
  }
  if (width & 1) copyPixels<Path>(eye + (width - 1) * b, half + pairs * b, 1);
}

// Target column j takes eye column 2j + 1 for every pair of the eye's
// columns: of the two that fold into it, the later one stays.
template <class Path>
void keepLaterColumns(uint8_t* target, const uint8_t* eye, int32_t width) {
  constexpr int64_t b = Path::kBytes;
  for (int64_t j = 0; j < (width >> 1); ++j) copyPixels<Path>(target + j * b, eye + (2 * j + 1) * b, 1);
}

}  // namespace

int splitFromSideBySideToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                              bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        const int64_t half = s.width >> 1;
        // Eye 2 after eye 1 in each row: a destination whose two eyes are one
        // buffer ends with the right half.
        platform::parallelFor(0, s.height, 3 * s.rowBytes(), [&](int64_t y) {
          const uint8_t* row = pixelAt<Path>(s.pEye1Src, s, 0, y);
          doubleColumns<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), row, s.width);
          doubleColumns<Path>(pixelAt<Path>(s.pEye2Dst, s, 0, y), row + half * Path::kBytes, s.width);
        });
      });
}

int combineFromEyesToSideBySide(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        const int64_t half = s.width >> 1;
        platform::parallelFor(0, s.height, 3 * s.rowBytes(), [&](int64_t y) {
          uint8_t* row = pixelAt<Path>(s.pEye1Dst, s, 0, y);
          const uint8_t* eye2 = pixelAt<Path>(s.pEye2Src, s, 0, y);
          keepLaterColumns<Path>(row, pixelAt<Path>(s.pEye1Src, s, 0, y), s.width);
          keepLaterColumns<Path>(row + half * Path::kBytes, eye2, s.width);
          // An odd width gives eye 2 one column more, with its last column only.
          const int64_t last = int64_t{s.width} - 1;
          if (s.width & 1) copyPixels<Path>(row + last * Path::kBytes, eye2 + last * Path::kBytes, 1);
        });
      });
}

}  // namespace stereo
