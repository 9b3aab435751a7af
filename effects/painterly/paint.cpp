#include "effects/painterly/paint.h"

#include <algorithm>
#include <emmintrin.h>

#include "platform/blend.h"

namespace painterly {

Projection projectParticle(const PaintSettings& s, const Particle& p) {
  Projection q{};
  const float y1 = s.cosX * p.y - s.sinX * p.z;
  const float z1 = s.sinX * p.y + s.cosX * p.z;
  const float x2 = s.cosY * p.x + s.sinY * z1;
  q.z2 = s.cosY * z1 - s.sinY * p.x;
  q.x3 = s.cosZ * x2 - s.sinZ * y1;
  q.y3 = s.sinZ * x2 + s.cosZ * y1;
  q.rawDepth = (q.z2 + s.cloudHalf) / s.cloudEdge;
  q.depth = !(q.rawDepth >= 0.01f) ? 0.01f : q.rawDepth > 1.0f ? 1.0f : q.rawDepth;
  const int64_t size = truncateSaturated(q.depth * (0.9375f * s.dotSize) + 0.0625f * s.dotSize);
  q.size = static_cast<int32_t>(std::max<int64_t>(size, 10));
  q.half = q.size >> 1;
  q.step = (1 << 24) / q.size;
  q.weight = static_cast<int32_t>(40000.0f * q.depth) + 25536;
  q.row = truncateSaturated(q.y3) + (s.height >> 1);
  // The raw depth, not the limited one, scales the eye centre.
  for (int e = 0; e < 2; ++e) q.column[e] = truncateSaturated(s.eyeCentre[e] * q.rawDepth + q.x3);
  return q;
}

int32_t placeDots(const Projection& q, const uint8_t colour[3], int32_t width, int32_t height, Dot* dots) {
  // A dot wider than 2^24 pixels steps 0 texels: texel row 0, which is empty.
  if (q.step == 0) return 0;
  int32_t n = 0;
  const int64_t r = q.half, y = q.row;
  for (int32_t e = 0; e < 2; ++e) {
    const int64_t x = q.column[e];
    if (x + r <= 0 || x - r >= width || y + r <= 0 || y - r >= height) continue;
    dots[n++] = Dot{x - r, y - r, 2 * q.half, q.step, q.weight, e, {colour[0], colour[1], colour[2]}};
  }
  return n;
}

int32_t projectDots(const PaintSettings& s, const Particle* particles, int32_t count, const ModeRecord& mode,
                    Dot* dots) {
  int32_t n = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Particle& p = particles[k];
    // The low byte of each index picks the entry.
    const uint8_t colour[3] = {mode.lutB[static_cast<uint8_t>(p.c0)], mode.lutG[static_cast<uint8_t>(p.c1)],
                               mode.lutR[static_cast<uint8_t>(p.c2)]};
    n += placeDots(projectParticle(s, p), colour, s.width, s.height, dots + n);
  }
  return n;
}

namespace {

// The first pixel offset (from the dot's left) whose texel column,
// (i x step) >> 16, reaches `column`: about column x d / 256, made exact.
int64_t firstPixelOfColumn(int64_t column, int64_t step) {
  int64_t i = (column << 16) / step;
  while (((i * step) >> 16) >= column && i > 0) --i;
  while (((i * step) >> 16) < column) ++i;
  return i;
}

// One pixel: each colour byte c to platform::blend256(c, L, b); the density
// up by (b x weight) >> 16, at most to 255.
inline void stampPixel(const Dot& dot, uint32_t b, uint8_t* c, uint8_t* m) {
  for (int k = 0; k < 3; ++k) c[k] = platform::blend256(c[k], dot.colour[k], b);
  *m = static_cast<uint8_t>(std::min<uint32_t>(255, *m + ((b * static_cast<uint32_t>(dot.weight)) >> 16)));
}

// n pixels of a row from their texels b, eight at a time in 16-bit lanes. The
// density's (b x weight) >> 16 is taken as (b x hi + ((b x lo) >> 8)) >> 8
// with weight = 256 hi + lo, which is exact and stays below 2^16; the pack to
// bytes saturates the sum at 255.
void stampPixels(const Dot& dot, const uint8_t* b, uint8_t* c, uint8_t* m, int64_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_setr_epi16(dot.colour[0], dot.colour[1], dot.colour[2], 0, dot.colour[0], dot.colour[1],
                                        dot.colour[2], 0);
  const __m128i colourLanes = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);  // the alpha lanes keep their byte
  const __m128i hi = _mm_set1_epi16(static_cast<int16_t>(dot.weight >> 8));
  const __m128i lo = _mm_set1_epi16(static_cast<int16_t>(dot.weight & 255));
  // Two pixels of 16-bit lanes toward the colour by their weights.
  const auto blend = [&](__m128i pixels, __m128i w) {
    using platform::U16x8;
    return reinterpret_cast<__m128i>(platform::blend256(reinterpret_cast<U16x8>(pixels),
                                                        reinterpret_cast<U16x8>(colour), reinterpret_cast<U16x8>(w)));
  };
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i b16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)), zero);
    const __m128i m16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i)), zero);
    const __m128i added = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(b16, hi), _mm_srli_epi16(_mm_mullo_epi16(b16, lo), 8)), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(m + i), _mm_packus_epi16(_mm_add_epi16(m16, added), zero));

    const __m128i pairs[2] = {_mm_unpacklo_epi16(b16, b16), _mm_unpackhi_epi16(b16, b16)};
    for (int half = 0; half < 2; ++half) {
      auto* p = reinterpret_cast<__m128i*>(c + (i + 4 * half) * 4);
      const __m128i pixels = _mm_loadu_si128(p);
      const __m128i w0 = _mm_and_si128(_mm_unpacklo_epi32(pairs[half], pairs[half]), colourLanes);
      const __m128i w1 = _mm_and_si128(_mm_unpackhi_epi32(pairs[half], pairs[half]), colourLanes);
      _mm_storeu_si128(p, _mm_packus_epi16(blend(_mm_unpacklo_epi8(pixels, zero), w0),
                                           blend(_mm_unpackhi_epi8(pixels, zero), w1)));
    }
  }
  for (; i < n; ++i) stampPixel(dot, b[i], c + i * 4, m + i);
}

// Columns are taken in chunks, so that a texel row is expanded into pixels
// once for all the rows of a band that use it.
inline constexpr int64_t kChunk = 1024;

}  // namespace

void paintRows(const Dot* dots, int32_t count, const BrushTable& brush, int64_t y0, int64_t y1, int64_t width,
               uint8_t* const canvas[2], uint8_t* const density[2]) {
  alignas(16) uint8_t texels[kChunk];
  for (int32_t k = 0; k < count; ++k) {
    const Dot& dot = dots[k];
    const int64_t top = std::max(y0, dot.top), bottom = std::min(y1, dot.top + dot.side);
    if (top >= bottom) continue;
    // Offsets from the dot's left edge of its columns inside the frame.
    const int64_t visible = std::max<int64_t>(0, -dot.left), visibleEnd = std::min<int64_t>(dot.side, width - dot.left);
    for (int64_t chunk = visible; chunk < visibleEnd; chunk += kChunk) {
      const int64_t chunkEnd = std::min(chunk + kChunk, visibleEnd);
      int64_t texelRow = -1, first = 0, end = 0;
      for (int64_t y = top; y < bottom; ++y) {
        const int64_t row = ((y - dot.top) * dot.step) >> 16;
        if (row != texelRow) {
          // The pixels whose texel column lies in the row's span; a texel of
          // 0 within it changes nothing.
          texelRow = row;
          const BrushSpan span = brush.spans[static_cast<std::size_t>(row)];
          first = end = 0;
          if (span.first <= span.last) {
            first = std::max(firstPixelOfColumn(span.first, dot.step), chunk);
            end = std::min(firstPixelOfColumn(span.last + 1, dot.step), chunkEnd);
          }
          const uint8_t* source = brush.texels.data() + row * kBrushSide;
          for (int64_t i = first; i < end; ++i) texels[i - chunk] = source[(i * dot.step) >> 16];
        }
        if (first >= end) continue;
        const int64_t at = y * width + dot.left + first;
        stampPixels(dot, texels + (first - chunk), canvas[dot.eye] + at * 4, density[dot.eye] + at, end - first);
      }
    }
  }
}

}  // namespace painterly
