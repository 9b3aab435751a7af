// The interleaved layouts: lines (eye by row parity), columns (eye by column
// parity) and checkerboard (eye by the parity of column plus row). Parities
// count from the first pixel in memory; eye 1 takes the even positions.

#include <algorithm>
#include <cstring>

#include "platform/parallel.h"
#include "stereo/layout_run.h"
#include "stereo/layouts.h"

namespace stereo {
namespace {

using detail::pixelAt;

// Pixels of `even` in the even columns and of `odd` in the odd ones, as the
// path copies them. 48 bytes hold a whole, even number of pixels of either
// size, so the row goes 48 bytes at a time through byte masks that repeat
// with that period; the pixels after the last whole 48 go one by one.
template <class Path>
void alternatePixels(uint8_t* target, const uint8_t* even, const uint8_t* odd, int64_t width) {
  using U8x16 = uint8_t __attribute__((vector_size(16)));
  constexpr int64_t b = Path::kBytes, kPeriod = 48;
  struct Masks {
    uint8_t even[kPeriod], alpha[kPeriod];
  };
  static constexpr Masks kMasks = [] {
    Masks m{};
    for (int64_t i = 0; i < kPeriod; ++i) {
      m.even[i] = (i / b) % 2 == 0 ? 0xFF : 0;
      m.alpha[i] = Path::kBytes == 4 && !Path::kCarriesAlpha && i % 4 == 3 ? 0xFF : 0;
    }
    return m;
  }();
  U8x16 fromEven[3], alpha[3];
  std::memcpy(fromEven, kMasks.even, sizeof fromEven);
  std::memcpy(alpha, kMasks.alpha, sizeof alpha);
  const int64_t whole = width * b / kPeriod * kPeriod;
  for (int64_t i = 0; i < whole; i += kPeriod) {
    for (int v = 0; v < 3; ++v) {
      U8x16 e, o;
      std::memcpy(&e, even + i + 16 * v, sizeof e);
      std::memcpy(&o, odd + i + 16 * v, sizeof o);
      const U8x16 out = (e & fromEven[v]) | (o & ~fromEven[v]) | alpha[v];
      std::memcpy(target + i + 16 * v, &out, sizeof out);
    }
  }
  for (int64_t x = whole / b; x < width; ++x) copyPixels<Path>(target + x * b, ((x & 1) == 0 ? even : odd) + x * b, 1);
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
// value, smoothed on the stack. 96 pixels are whole 48-byte chunks of the
// merge at either pixel size.
template <class Path>
void smoothCheckerRow(uint8_t* target, const uint8_t* eye1, const uint8_t* eye2, int32_t width, int64_t y) {
  constexpr int64_t b = Path::kBytes;
  constexpr int64_t kSpan = 96;
  const int64_t stride = int64_t{width} * b;
  uint8_t other[kSpan * b];
  for (int64_t x0 = 1; x0 + 1 < width; x0 += kSpan) {
    const int64_t n = std::min(kSpan, width - 1 - x0);
    const bool firstIsEye1 = ((x0 + y) & 1) == 0;
    uint8_t* span = target + x0 * b;
    smoothSpan<b>(span, (firstIsEye1 ? eye1 : eye2) + x0 * b, n * b, stride);
    smoothSpan<b>(other, (firstIsEye1 ? eye2 : eye1) + x0 * b, n * b, stride);
    alternatePixels<Path>(span, span, other, n);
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
          alternatePixels<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(s.pEye1Src, s, 0, y),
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
