#include "effects/bubbles/resample.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <emmintrin.h>

#include "platform/lanes.h"

namespace bubbles {
namespace {

using platform::load4;
using platform::store4;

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

// Byte 3 of a 4-byte pixel read as a word.
static_assert(std::endian::native == std::endian::little);
inline constexpr uint32_t kAlphaBits = 0xFF000000u;

// Pixels taken at a time: their source columns and rows are worked out
// first, four at a time, then the pixels are copied in a loop that does
// little else, so that many source reads are in flight at once.
inline constexpr int64_t kBlock = 256;

// sourceIndex of n map entries, columns into xs and rows into ys.
void sourceIndices(const WarpPoint* entry, int64_t n, int32_t width, int32_t height, int32_t* xs, int32_t* ys) {
  const __m128 zero = _mm_setzero_ps();
  // The largest float below 2^31: larger values, which are clamped to the
  // last column or row in any case, convert to it.
  const __m128 largest = _mm_set1_ps(2147483520.0f);
  const __m128i lastColumn = _mm_set1_epi32(width - 1), lastRow = _mm_set1_epi32(height - 1);
  // trunc(v) held to 0 .. last; max with 0 first also takes NaN to 0.
  const auto index = [&](__m128 v, __m128i last) {
    const __m128i t = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), largest));
    const __m128i beyond = _mm_cmpgt_epi32(t, last);
    return _mm_or_si128(_mm_andnot_si128(beyond, t), _mm_and_si128(beyond, last));
  };
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 a = _mm_loadu_ps(&entry[i].x), b = _mm_loadu_ps(&entry[i + 2].x);
    const __m128 x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + i), index(x, lastColumn));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + i), index(y, lastRow));
  }
  for (; i < n; ++i) {
    xs[i] = static_cast<int32_t>(sourceIndex(entry[i].x, width));
    ys[i] = static_cast<int32_t>(sourceIndex(entry[i].y, height));
  }
}

template <AlphaRule Rule>
void resampleRowsAs(const WarpPoint* map, const uint8_t* input, uint8_t* output, int64_t width, int64_t height,
                    int64_t y0, int64_t y1, const RowSpan* spans) {
  constexpr int64_t bpp = kPixelBytes<Rule>;
  int32_t xs[kBlock], ys[kBlock];
  for (int64_t y = y0; y < y1; ++y) {
    const WarpPoint* entry = map + y * width;
    const uint8_t* in = input + y * width * bpp;
    uint8_t* out = output + y * width * bpp;
    const RowSpan span = spans[y - y0];
    const int64_t left = std::min<int64_t>(span.left, span.right), right = span.right;
    copyPixels<Rule>(in, out, 0, left);
    for (int64_t x0 = left; x0 < right; x0 += kBlock) {
      const int64_t n = std::min(kBlock, right - x0);
      sourceIndices(entry + x0, n, static_cast<int32_t>(width), static_cast<int32_t>(height), xs, ys);
      for (int64_t i = 0; i < n; ++i) {
        const int64_t x = x0 + i;
        const uint8_t* source = input + (int64_t{ys[i]} * width + xs[i]) * bpp;
        uint8_t* pixel = out + x * bpp;
        if constexpr (Rule == AlphaRule::None) {
          pixel[0] = source[0];
          pixel[1] = source[1];
          pixel[2] = source[2];
        } else if constexpr (Rule == AlphaRule::Opaque) {
          store4(pixel, load4(source) | kAlphaBits);
        } else {
          // Not moved along one axis or both: the pixel keeps its own alpha.
          const bool moved = xs[i] != x && ys[i] != y;
          const uint32_t alpha = (moved ? load4(source) : load4(in + x * bpp)) & kAlphaBits;
          store4(pixel, (load4(source) & ~kAlphaBits) | alpha);
        }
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
