// Every zoom pixel depends on the source alone, so any row may be made on
// its own. What depends only on the frame or the row leaves the pixel loop:
// the zoom and depth shift of each luma distance, and along each row, per
// luma, the zoom, the source row and the column before the pixel's own term.
// The lumas of a run of pixels are worked out eight at a time, once for two
// eyes that share their source.

#include "effects/lumakey/keyed.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/lanes.h"
#include "stereo/pixel.h"

namespace lumakey {
namespace {

// One table per byte of a pixel: byte value to its luma term.
struct LumaTerms {
  std::array<std::array<int32_t, 256>, 3> term;
};

constexpr LumaTerms kLumaTerms = [] {
  LumaTerms t{};
  for (int32_t b = 0; b < 256; ++b) {
    t.term[0][b] = halvedLuma(b, 0, 0);
    t.term[1][b] = halvedLuma(0, b, 0);
    t.term[2][b] = halvedLuma(0, 0, b);
  }
  return t;
}();
static_assert(kLumaTerms.term[0][156] + kLumaTerms.term[1][156] + kLumaTerms.term[2][156] == 76);

// Every pixel's luma lies in 0 .. kLumas - 1.
inline constexpr int32_t kLumas = halvedLuma(255, 255, 255) + 1;

// The lumas of the n pixels from p, eight at a time. A 3-byte pixel is read
// as 4 bytes, the last one the next pixel's: callers pass interior pixels,
// which all have one.
template <int Bpp>
void lumasOf(const uint8_t* p, int64_t n, uint8_t* luma) {
  using stereo::U32x4;
  // Each pixel's two terms added by one multiply-add, whose signed 16-bit
  // lanes hold them: no term passes 111.
  const __m128i ones = _mm_set1_epi16(1);
  const auto halvedLumas = [&](U32x4 pixels) {
    return _mm_madd_epi16(reinterpret_cast<__m128i>(stereo::lumaTerms<true>(pixels)), ones);
  };
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint8_t* q = p + i * Bpp;
    U32x4 a, b;
    if constexpr (Bpp == 4) {
      std::memcpy(&a, q, sizeof a);
      std::memcpy(&b, q + 16, sizeof b);
    } else {
      using platform::load4;
      a = U32x4{load4(q), load4(q + 3), load4(q + 6), load4(q + 9)};
      b = U32x4{load4(q + 12), load4(q + 15), load4(q + 18), load4(q + 21)};
    }
    const __m128i y = _mm_packs_epi32(halvedLumas(a), halvedLumas(b));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(luma + i), _mm_packus_epi16(y, y));
  }
  for (; i < n; ++i) {
    const uint8_t* q = p + i * Bpp;
    luma[i] = static_cast<uint8_t>(kLumaTerms.term[0][q[0]] + kLumaTerms.term[1][q[1]] + kLumaTerms.term[2][q[2]]);
  }
}

// Into 0 .. n - 1: a position one side out, as most zoomed ones are, takes
// no division.
inline int64_t wrapped(int64_t v, int64_t n) {
  if (v < 0) {
    v += n;
    return v < 0 ? wrapInto(v, n) : v;
  }
  if (v >= n) {
    v -= n;
    return v >= n ? wrapInto(v, n) : v;
  }
  return v;
}

// Pixels taken at a time: where each fetches from is worked out first, then
// the pixels are copied in a loop that does nothing else, so that many of the
// scattered source reads are in flight at once.
inline constexpr int64_t kRun = 256;

// What the pixels of one luma share along row y of one eye, at any size and
// rotation: the key's verdict, the zoom, and the row and column they are
// fetched from before the terms of their own column. Entry 0 (unturned
// frames too large for the vector path) makes those terms dx and 0 exactly.
struct Turned {
  bool keyed;
  int64_t zoom;
  int64_t row;
  int64_t column;
};

void turnedRow(const KeyedEye& eye, const KeySettings& s, const KeyGeometry& g, platform::SinCosEntry rotation,
               int64_t y, Turned* along) {
  for (int32_t luma = 0; luma < kLumas; ++luma) {
    const int32_t d = std::abs(luma - s.key);
    if (d > s.band.range) {
      along[luma] = {false, 0, 0, 0};
      continue;
    }
    const int64_t z = eye.zoomAt[d];
    const int64_t dy = ((y - g.centreY) * z) >> 8;
    along[luma] = {true, z, g.centreY + ((rotation.cosValue * dy) >> 16),
                   eye.centreX + eye.shiftAt[d] - ((rotation.sinValue * dy) >> 16)};
  }
}

// Byte offsets into the source of pixels x0 .. x0 + n - 1 of row y.
template <int Bpp>
void turnedOffsets(const Turned* along, const uint8_t* luma, int64_t cx, platform::SinCosEntry rotation,
                   const KeyGeometry& g, int64_t y, int64_t x0, int64_t n, int64_t* offset) {
  const int64_t w = g.width, h = g.height, sine = rotation.sinValue, cosine = rotation.cosValue;
  for (int64_t i = 0; i < n; ++i) {
    const Turned& at = along[luma[i]];
    if (!at.keyed) {
      offset[i] = (y * w + x0 + i) * Bpp;
      continue;
    }
    const int64_t dx = ((x0 + i - cx) * at.zoom) >> 8;
    const int64_t u = at.column + ((cosine * dx) >> 16);
    const int64_t v = at.row + ((sine * dx) >> 16);
    offset[i] = (wrapped(v, h) * w + wrapped(u, w)) * Bpp;
  }
}

// The same without rotation, in frames whose width fits 15 bits and byte
// offsets 31, as 32-bit fields that one vector load brings per pixel: the
// source row is final (its byte offset, wrapped), the column lacks dx. A
// pixel the key does not take is a unit zoom about cx on its own row: itself.
struct alignas(16) Unturned {
  int32_t zoom;
  int32_t row;
  int32_t column;
  int32_t unused;
};

bool unturnedFits(platform::SinCosEntry rotation, const KeyGeometry& g, int Bpp) {
  return rotation.sinValue == 0 && rotation.cosValue == 65536 && g.width <= 32767 &&
         int64_t{g.width} * g.height * Bpp <= INT32_MAX;
}

template <int Bpp>
void unturnedRow(const KeyedEye& eye, const KeySettings& s, const KeyGeometry& g, int64_t y, Unturned* along) {
  const auto cx = static_cast<int32_t>(eye.centreX);
  for (int32_t luma = 0; luma < kLumas; ++luma) {
    const int32_t d = std::abs(luma - s.key);
    if (d > s.band.range) {
      along[luma] = {256, static_cast<int32_t>(y * g.width * Bpp), cx, 0};
      continue;
    }
    const int64_t z = eye.zoomAt[d];
    const int64_t row = wrapped(g.centreY + (((y - g.centreY) * z) >> 8), g.height);
    along[luma] = {static_cast<int32_t>(z), static_cast<int32_t>(row * g.width * Bpp),
                   static_cast<int32_t>(eye.centreX + eye.shiftAt[d]), 0};
  }
}

// Byte offsets into the source of pixels x0 .. x0 + n - 1, four at a time.
// (x - cx) z, with |x - cx| < 32768 and 0 <= z <= 1024, is one 16-bit
// multiply-add: the high half of each x lane meets the zero one of z.
template <int Bpp>
void unturnedOffsets(const Unturned* along, const uint8_t* luma, int64_t cx, const KeyGeometry& g, int64_t x0,
                     int64_t n, int64_t* offset) {
  const int32_t w = g.width;
  const auto exact = [&](int64_t i) {
    const Unturned& at = along[luma[i]];
    const int64_t dx = ((x0 + i - cx) * at.zoom) >> 8;
    offset[i] = at.row + wrapped(at.column + dx, w) * Bpp;
  };
  const __m128i width = _mm_set1_epi32(w), last = _mm_set1_epi32(w - 1), zero = _mm_setzero_si128();
  const __m128i four = _mm_set1_epi32(4);
  __m128i x = _mm_add_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(static_cast<int32_t>(x0 - cx)));
  int64_t i = 0;
  for (; i + 4 <= n; i += 4, x = _mm_add_epi32(x, four)) {
    __m128i r[4];
    for (int k = 0; k < 4; ++k) r[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(along + luma[i + k]));
    const __m128i zoomRow01 = _mm_unpacklo_epi32(r[0], r[1]), zoomRow23 = _mm_unpacklo_epi32(r[2], r[3]);
    const __m128i zoom = _mm_unpacklo_epi64(zoomRow01, zoomRow23), row = _mm_unpackhi_epi64(zoomRow01, zoomRow23);
    const __m128i column = _mm_unpacklo_epi64(_mm_unpackhi_epi32(r[0], r[1]), _mm_unpackhi_epi32(r[2], r[3]));
    __m128i u = _mm_add_epi32(column, _mm_srai_epi32(_mm_madd_epi16(x, zoom), 8));
    // One side out, as most zoomed positions are; a lane farther out is
    // redone below, the only way to leave it out of range.
    u = _mm_add_epi32(u, _mm_and_si128(_mm_cmplt_epi32(u, zero), width));
    u = _mm_sub_epi32(u, _mm_and_si128(_mm_cmpgt_epi32(u, last), width));
    const __m128i bytes = Bpp == 4 ? _mm_slli_epi32(u, 2) : _mm_add_epi32(u, _mm_slli_epi32(u, 1));
    // Non-negative: widened with zeros.
    const __m128i at = _mm_add_epi32(row, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(offset + i), _mm_unpacklo_epi32(at, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(offset + i + 2), _mm_unpackhi_epi32(at, zero));
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(u, zero), _mm_cmpgt_epi32(u, last));
    if (_mm_movemask_epi8(outside) != 0) [[unlikely]] {
      for (int k = 0; k < 4; ++k) exact(i + k);
    }
  }
  for (; i < n; ++i) exact(i);
}

// Settings and geometry are taken by value: the byte stores below could
// otherwise alias them, and every field would be read again per pixel.
template <int Bpp, class Along>
void keyRows(const KeyedEye (&eyes)[2], const KeySettings s, const KeyGeometry g, platform::SinCosEntry rotation,
             int64_t y) {
  Along along[2][kLumas];
  for (int e = 0; e < 2; ++e) {
    if constexpr (std::is_same_v<Along, Unturned>) {
      unturnedRow<Bpp>(eyes[e], s, g, y, along[e]);
    } else {
      turnedRow(eyes[e], s, g, rotation, y, along[e]);
    }
  }
  const int64_t w = g.width;
  const uint8_t* const sources[2] = {eyes[0].source, eyes[1].source};
  const bool shared = sources[0] == sources[1];
  uint8_t lumas[2][kRun];
  int64_t offsets[2][kRun];
  for (int64_t x0 = 1; x0 < w - 1; x0 += kRun) {
    const int64_t n = std::min(kRun, w - 1 - x0);
    const int64_t at = (y * w + x0) * Bpp;
    for (int e = 0; e < 2; ++e) {
      const uint8_t* luma = lumas[shared ? 0 : e];
      if (e == 0 || !shared) lumasOf<Bpp>(sources[e] + at, n, lumas[e]);
      if constexpr (std::is_same_v<Along, Unturned>) {
        unturnedOffsets<Bpp>(along[e], luma, eyes[e].centreX, g, x0, n, offsets[e]);
      } else {
        turnedOffsets<Bpp>(along[e], luma, eyes[e].centreX, rotation, g, y, x0, n, offsets[e]);
      }
    }
    uint8_t* const to[2] = {eyes[0].zoom + at, eyes[1].zoom + at};
    for (int64_t i = 0; i < n; ++i) {
      for (int e = 0; e < 2; ++e) std::memcpy(to[e] + i * Bpp, sources[e] + offsets[e][i], Bpp);
    }
  }
}

template <int Bpp>
void keyRowsOf(const KeyedEye (&eyes)[2], const KeySettings& s, const KeyGeometry& g,
               platform::SinCosEntry rotation, int64_t y) {
  if (unturnedFits(rotation, g, Bpp)) return keyRows<Bpp, Unturned>(eyes, s, g, rotation, y);
  keyRows<Bpp, Turned>(eyes, s, g, rotation, y);
}

}  // namespace

KeySettings keySettings(ParameterValues v) {
  KeySettings s{};
  s.key = static_cast<int32_t>(255.0f * v[param::kSourceValue]);
  s.band = painterly::keyZoom(v[param::kSourceRange], v[param::kMaxZoom]);
  s.rotationIndex = static_cast<int32_t>(98304.0f * v[param::kRotation]) & 0xFFFF;
  s.amount = static_cast<int32_t>(255.0f * v[param::kDisplacement]);
  s.depth = static_cast<int32_t>((v[param::kDepthZoom] - 0.5f) * 255.0f);
  return s;
}

KeyGeometry keyGeometry(int32_t width, int32_t height, float ctrXLeftEye, float ctrXRightEye, int32_t depth) {
  const float hw = static_cast<float>(width) * 0.5f;
  KeyGeometry g{};
  g.width = width;
  g.height = height;
  g.half = width / 2;
  g.centreY = height / 2;
  const float ctrX[2] = {ctrXLeftEye, ctrXRightEye};
  for (int e = 0; e < 2; ++e) {
    g.centreX[e] = static_cast<int32_t>(hw + (ctrX[e] - 0.5f) * 0.05f * hw);
    g.depthBase[e] = int64_t{g.half - g.centreX[e]} * depth;
  }
  return g;
}

KeyedEye keyedEye(const uint8_t* source, uint8_t* zoom, const KeySettings& s, const KeyGeometry& g, int eye) {
  KeyedEye k{};
  k.source = source;
  k.zoom = zoom;
  k.centreX = g.centreX[eye];
  for (int32_t d = 0; d <= s.band.range && d < 256; ++d) {
    k.zoomAt[d] = painterly::zoomAt(s.band, d);
    k.shiftAt[d] = (g.depthBase[eye] * k.zoomAt[d]) >> 14;
  }
  return k;
}

void keyedZoomRotate(const KeyedEye (&eyes)[2], int32_t bytesPerPixel, const KeySettings& s, const KeyGeometry& g,
                     platform::SinCosEntry rotation, int64_t y) {
  if (y < 1 || y > g.height - 2) return;
  if (bytesPerPixel == 4) return keyRowsOf<4>(eyes, s, g, rotation, y);
  if (bytesPerPixel == 3) keyRowsOf<3>(eyes, s, g, rotation, y);
}

}  // namespace lumakey
