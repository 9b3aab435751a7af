#pragma once
// What every split and combine routine of the spatial layouts shares: the
// set-up block, then one row loop instantiated for the chosen pixel path.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Runs kernel(in, out) over a row of `width` pixels, a block at a time: the
// blocks of the `in` rows at one position go in, those of the `out` rows at
// the same position come out, and are stored in order. The last, partial
// block goes through zero-filled copies, so the kernel sees whole blocks and
// nothing outside the rows is read or written. Every block is read before
// its own outputs are stored, as a pixel-by-pixel loop would.
template <class Path, std::size_t kIn, std::size_t kOut, class Kernel>
inline void forEachBlock(const uint8_t* const (&in)[kIn], uint8_t* const (&out)[kOut], int64_t width,
                         const Kernel& kernel) {
  constexpr int64_t kBlockBytes = kBlockPixels * Path::kBytes;
  PixelBlock src[kIn], dst[kOut];
  int64_t offset = 0;
  const int64_t whole = width / kBlockPixels * kBlockBytes;
  for (; offset < whole; offset += kBlockBytes) {
    for (std::size_t i = 0; i < kIn; ++i) src[i] = loadBlock<Path>(in[i] + offset);
    kernel(src, dst);
    for (std::size_t o = 0; o < kOut; ++o) storeBlock<Path>(out[o] + offset, dst[o]);
  }
  const auto rest = static_cast<std::size_t>(width * Path::kBytes - offset);
  if (rest == 0) return;
  uint8_t staged[kBlockBytes] = {};
  for (std::size_t i = 0; i < kIn; ++i) {
    std::memcpy(staged, in[i] + offset, rest);
    src[i] = loadBlock<Path>(staged);
  }
  kernel(src, dst);
  for (std::size_t o = 0; o < kOut; ++o) {
    storeBlock<Path>(staged, dst[o]);
    std::memcpy(out[o] + offset, staged, rest);
  }
}

}  // namespace stereo::detail
