#include "effects/bubbles/resample.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bubbles {
namespace {

template <AlphaRule Rule>
constexpr int64_t kPixelBytes = Rule == AlphaRule::None ? 3 : 4;

// Pixels x0 .. x1 - 1 of row y where the map is the identity.
template <AlphaRule Rule>
void copyPixels(const uint8_t* in, uint8_t* out, int64_t x0, int64_t x1) {
  constexpr int64_t bpp = kPixelBytes<Rule>;
  if (x0 >= x1) return;
  std::memcpy(out + x0 * bpp, in + x0 * bpp, static_cast<std::size_t>((x1 - x0) * bpp));
  if constexpr (Rule == AlphaRule::Opaque) {
    for (int64_t x = x0; x < x1; ++x) out[x * bpp + 3] = 255;
  }
}

inline uint32_t load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void store4(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Byte 3 of a 4-byte pixel read as a word.
static_assert(std::endian::native == std::endian::little);
inline constexpr uint32_t kAlphaBits = 0xFF000000u;

template <AlphaRule Rule>
void resampleRowsAs(const WarpPoint* map, const uint8_t* input, uint8_t* output, int64_t width, int64_t height,
                    int64_t y0, int64_t y1, const RowSpan* spans) {
  constexpr int64_t bpp = kPixelBytes<Rule>;
  for (int64_t y = y0; y < y1; ++y) {
    const WarpPoint* entry = map + y * width;
    const uint8_t* in = input + y * width * bpp;
    uint8_t* out = output + y * width * bpp;
    const RowSpan span = spans[y - y0];
    const int64_t left = std::min<int64_t>(span.left, span.right), right = span.right;
    copyPixels<Rule>(in, out, 0, left);
    for (int64_t x = left; x < right; ++x) {
      const int64_t xs = sourceIndex(entry[x].x, width), ys = sourceIndex(entry[x].y, height);
      const uint8_t* source = input + (ys * width + xs) * bpp;
      uint8_t* pixel = out + x * bpp;
      if constexpr (Rule == AlphaRule::None) {
        pixel[0] = source[0];
        pixel[1] = source[1];
        pixel[2] = source[2];
      } else if constexpr (Rule == AlphaRule::Opaque) {
        store4(pixel, load4(source) | kAlphaBits);
      } else {
        // Not moved along one axis or both: the pixel keeps its own alpha.
        const bool moved = xs != x && ys != y;
        const uint32_t alpha = (moved ? load4(source) : load4(in + x * bpp)) & kAlphaBits;
        store4(pixel, (load4(source) & ~kAlphaBits) | alpha);
      }
    }
    copyPixels<Rule>(in, out, std::max(left, right), width);
  }
}

}  // namespace

void resampleRows(AlphaRule rule, const WarpPoint* map, const uint8_t* input, uint8_t* output, int32_t width,
                  int32_t height, int64_t y0, int64_t y1, const RowSpan* spans) {
  switch (rule) {
    case AlphaRule::None:
      return resampleRowsAs<AlphaRule::None>(map, input, output, width, height, y0, y1, spans);
    case AlphaRule::Opaque:
      return resampleRowsAs<AlphaRule::Opaque>(map, input, output, width, height, y0, y1, spans);
    case AlphaRule::Source:
      return resampleRowsAs<AlphaRule::Source>(map, input, output, width, height, y0, y1, spans);
  }
}

}  // namespace bubbles
