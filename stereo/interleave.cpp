// The interleaved layouts: lines (eye by row parity), columns (eye by column
// parity) and checkerboard (eye by the parity of column plus row). Parities
// count from the first pixel in memory; eye 1 takes the even positions.

#include <algorithm>

#include "platform/parallel.h"
#include "stereo/layout_run.h"
#include "stereo/layouts.h"

namespace stereo {
namespace {

using detail::pixelAt;

template <class Path>
void alternateColumns(uint8_t* target, const uint8_t* eye1, const uint8_t* eye2, int32_t width) {
  constexpr int64_t b = Path::kBytes;
  int64_t x = 0;
  for (; x + 1 < width; x += 2) {
    copyPixels<Path>(target + x * b, eye1 + x * b, 1);
    copyPixels<Path>(target + (x + 1) * b, eye2 + (x + 1) * b, 1);
  }
  if (x < width) copyPixels<Path>(target + x * b, eye1 + x * b, 1);
}

// The cross of every byte of a span of one eye, whichever eye the parity
// picks: a straight loop over bytes, which the compiler vectorises.
template <int64_t kBytes>
void smoothSpan(uint8_t* out, const uint8_t* centre, int64_t count, int64_t stride) {
  for (int64_t i = 0; i < count; ++i) {
    out[i] = crossSmooth(centre[i], centre[i - kBytes], centre[i + kBytes], centre[i - stride], centre[i + stride]);
  }
}

// Interior pixels of row y: each one the cross-smoothed sample of the eye its
// parity picks, all five samples from that eye. A span is smoothed whole from
// the eye of its first pixel, then every other pixel takes the other eye's
// value, smoothed on the stack.
template <class Path>
void smoothCheckerRow(uint8_t* target, const uint8_t* eye1, const uint8_t* eye2, int32_t width, int64_t y) {
  constexpr int64_t b = Path::kBytes;
  constexpr int64_t kSpan = 128;
  const int64_t stride = int64_t{width} * b;
  uint8_t other[kSpan * b];
  for (int64_t x0 = 1; x0 + 1 < width; x0 += kSpan) {
    const int64_t n = std::min(kSpan, width - 1 - x0);
    const bool firstIsEye1 = ((x0 + y) & 1) == 0;
    uint8_t* span = target + x0 * b;
    smoothSpan<b>(span, (firstIsEye1 ? eye1 : eye2) + x0 * b, n * b, stride);
    smoothSpan<b>(other, (firstIsEye1 ? eye2 : eye1) + x0 * b, n * b, stride);
    for (int64_t i = 1; i < n; i += 2) copyPixels<Path>(span + i * b, other + i * b, 1);
    if constexpr (Path::kBytes == 4 && !Path::kCarriesAlpha) {
      for (int64_t i = 0; i < n; i += 2) span[i * b + 3] = 255;
    }
  }
}

}  // namespace

int combineFromEyesToLines(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                           bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        platform::parallelFor(0, s.height, 3 * s.rowBytes(), [&](int64_t y) {
          const uint8_t* eye = (y & 1) == 0 ? s.pEye1Src : s.pEye2Src;
          copyPixels<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(eye, s, 0, y), s.width);
        });
      });
}

int combineFromEyesToColumns(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                             bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        platform::parallelFor(0, s.height, 3 * s.rowBytes(), [&](int64_t y) {
          alternateColumns<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(s.pEye1Src, s, 0, y),
                                 pixelAt<Path>(s.pEye2Src, s, 0, y), s.width);
        });
      });
}

int combineFromEyesToCheckerboard(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                  bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        // The outermost ring keeps what it held: the filter reads one pixel
        // beyond each interior pixel.
        platform::parallelFor(1, s.height - 1, 9 * s.rowBytes(), [&](int64_t y) {
          smoothCheckerRow<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(s.pEye1Src, s, 0, y),
                                 pixelAt<Path>(s.pEye2Src, s, 0, y), s.width, y);
        });
      });
}

}  // namespace stereo
