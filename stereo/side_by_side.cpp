// Side by side: eye 1 in the left half of every row, eye 2 in the right half
// (half = W >> 1 columns on the left; an odd width gives eye 2 the extra one).

#include "platform/parallel.h"
#include "stereo/layout_run.h"
#include "stereo/layouts.h"

namespace stereo {
namespace {

using detail::pixelAt;
using detail::shuffle;

// The sixteen columns of a block, each twice: the first eight fill wide[0]
// and the last eight wide[1].
template <class Path>
void doubleBlock(const PixelBlock& in, PixelBlock (&wide)[2]) {
  const U32x4* l = in.lane;
  for (int half = 0; half < 2; ++half) {
    PixelBlock& out = wide[half];
    if constexpr (Path::kBytes == 4) {
      // Pixels in memory order: quads 2 half and 2 half + 1 of the block.
      const U32x4 a = l[2 * half], b = l[2 * half + 1];
      out.lane[0] = shuffle<0, 0, 1, 1>(a, a);
      out.lane[1] = shuffle<2, 2, 3, 3>(a, a);
      out.lane[2] = shuffle<0, 0, 1, 1>(b, b);
      out.lane[3] = shuffle<2, 2, 3, 3>(b, b);
    } else {
      // Pixel 4g + k in lane g of lane[k]: output pixels 4g and 4g + 1 are
      // input pixel 2g (even lanes), 4g + 2 and 4g + 3 input pixel 2g + 1.
      const U32x4 even = half == 0 ? shuffle<0, 4, 1, 5>(l[0], l[2]) : shuffle<2, 6, 3, 7>(l[0], l[2]);
      const U32x4 odd = half == 0 ? shuffle<0, 4, 1, 5>(l[1], l[3]) : shuffle<2, 6, 3, 7>(l[1], l[3]);
      out.lane[0] = out.lane[1] = even;
      out.lane[2] = out.lane[3] = odd;
    }
  }
}

// Eye column x takes half column x >> 1: blocks of the half fill two eye
// blocks each, the last columns go one by one.
template <class Path>
void doubleColumns(uint8_t* eye, const uint8_t* half, int64_t width) {
  constexpr int64_t b = Path::kBytes;
  int64_t x = 0;
  for (; x + 2 * kBlockPixels <= width; x += 2 * kBlockPixels) {
    PixelBlock wide[2];
    doubleBlock<Path>(loadBlock<Path>(half + x / 2 * b), wide);
    for (PixelBlock& w : wide) {
      for (U32x4& v : w.lane) v = copied<Path>(v);
    }
    storeBlock<Path>(eye + x * b, wide[0]);
    storeBlock<Path>(eye + (x + kBlockPixels) * b, wide[1]);
  }
  for (; x < width; ++x) copyPixels<Path>(eye + x * b, half + (x >> 1) * b, 1);
}

// Columns 2j + 1 of two blocks of an eye, the later of each pair.
template <class Path>
PixelBlock laterColumns(const PixelBlock& first, const PixelBlock& second) {
  const U32x4 *a = first.lane, *b = second.lane;
  PixelBlock out;
  if constexpr (Path::kBytes == 4) {
    out.lane[0] = shuffle<1, 3, 5, 7>(a[0], a[1]);
    out.lane[1] = shuffle<1, 3, 5, 7>(a[2], a[3]);
    out.lane[2] = shuffle<1, 3, 5, 7>(b[0], b[1]);
    out.lane[3] = shuffle<1, 3, 5, 7>(b[2], b[3]);
  } else {
    // Output pixel 4g + k is input pixel 8g + 2k + 1: lane[1] and lane[3] of
    // the blocks, lanes 0 and 2 for k = 0, 1, lanes 1 and 3 for k = 2, 3.
    out.lane[0] = shuffle<0, 2, 4, 6>(a[1], b[1]);
    out.lane[1] = shuffle<0, 2, 4, 6>(a[3], b[3]);
    out.lane[2] = shuffle<1, 3, 5, 7>(a[1], b[1]);
    out.lane[3] = shuffle<1, 3, 5, 7>(a[3], b[3]);
  }
  return out;
}

// Target column j takes eye column 2j + 1 for every pair of the eye's
// columns: of the two that fold into it, the later one stays.
template <class Path>
void keepLaterColumns(uint8_t* target, const uint8_t* eye, int64_t width) {
  constexpr int64_t b = Path::kBytes;
  const int64_t pairs = width >> 1;
  int64_t j = 0;
  for (; j + kBlockPixels <= pairs; j += kBlockPixels) {
    const uint8_t* from = eye + 2 * j * b;
    PixelBlock out = laterColumns<Path>(loadBlock<Path>(from), loadBlock<Path>(from + kBlockPixels * b));
    for (U32x4& v : out.lane) v = copied<Path>(v);
    storeBlock<Path>(target + j * b, out);
  }
  for (; j < pairs; ++j) copyPixels<Path>(target + j * b, eye + (2 * j + 1) * b, 1);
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
