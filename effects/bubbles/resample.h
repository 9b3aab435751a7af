#pragma once
// Each output eye seen through its warp map: every output pixel takes the
// input pixel at its map entry, truncated toward zero and clamped to the
// image, with no interpolation.

#include <cstdint>

#include "effects/bubbles/lenses.h"

namespace bubbles {

// Which alpha an output pixel of 4 bytes gets.
enum class AlphaRule {
  None,    // 3-byte pixels
  Opaque,  // 255
  // The source pixel's alpha when the pixel is moved along both axes,
  // otherwise its own input alpha.
  Source,
};

// By the pixel size and "Process Alpha" (above 0.5: the source's).
constexpr AlphaRule alphaRule(int32_t bytesPerPixel, float processAlpha) {
  if (bytesPerPixel != 4) return AlphaRule::None;
  return processAlpha > 0.5f ? AlphaRule::Source : AlphaRule::Opaque;
}

// The source column (or row) of a map value, for an image `limit` pixels
// wide (or high): trunc(v) held to 0 .. limit - 1. A value that is not a
// number reads 0, one beyond the 32-bit range limit - 1.
constexpr int64_t sourceIndex(float v, int64_t limit) {
  if (!(v > 0.0f)) return 0;
  if (v >= 2147483648.0f) return limit - 1;
  const int64_t t = static_cast<int32_t>(v);
  return t < limit ? t : limit - 1;
}

// Rows y0 .. y1 - 1 of one output eye from its input eye and map, all three
// whole images of width x height. Outside spans[y - y0] the map is known to
// be the identity, where every rule gives the input pixel back (alpha 255 in
// the opaque one).
void resampleRows(AlphaRule rule, const WarpPoint* map, const uint8_t* input, uint8_t* output, int32_t width,
                  int32_t height, int64_t y0, int64_t y1, const RowSpan* spans);

}  // namespace bubbles
