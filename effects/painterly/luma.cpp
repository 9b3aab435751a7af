/*
 * Implements the two luma-key resampling passes one row at a time. lumaKeySettings and
 * lumaGeometry turn parameter values into integer settings once per frame. lumaKeyRow then picks a
 * rotated or unrotated loop, keyRowRotated picks pixel sizes, eye linking and alpha handling, and
 * keyRow does the per-pixel work through writePixel. Every per-pixel choice is a template
 * argument, so the inner loop never branches on it.
 */
#include "effects/painterly/luma.h"

#include <emmintrin.h>

#include <cstdlib>

#include "platform/lanes.h"
#include "stereo/pixel.h"

namespace painterly {

LumaKeySettings lumaKeySettings(ParameterValues values, uint32_t first) {
  const auto row = [&](uint32_t r) { return values[first + r]; };
  LumaKeySettings s{};
  s.keyValue = static_cast<int32_t>(255.0f * row(lumaRow::kValue));
  s.band = keyZoom(row(lumaRow::kRange), row(lumaRow::kZoom));
  s.alphaMode = threeWaySetting(row(lumaRow::kAlphaMode));
  s.displace = static_cast<int32_t>(1024.0f * row(lumaRow::kDisplace));
  // 98304 is 1.5 x 65536, and the mask wraps the index: a value of 1.0 lands on 32768 and a value
  // of 0 on entry 0, the unrotated one.
  s.rotationIndex = static_cast<int32_t>(98304.0f * row(lumaRow::kRotation)) & 0xFFFF;
  return s;
}

// At width 1920 with the default centres 0 and 1, k is 19.2 and the shifts are trunc(-9.6) = -9
// and 9.
LumaGeometry lumaGeometry(int32_t width, int32_t height, float ctrXLeftEye, float ctrXRightEye) {
  // About width / 100: product first, then quotient.
  const float k = 19.2f * static_cast<float>(width) / 1920.0f;
  return {width, height, width >> 1, height >> 1,
          {static_cast<int32_t>((ctrXLeftEye - 0.5f) * k), static_cast<int32_t>((ctrXRightEye - 0.5f) * k)}};
}

namespace {

// None serves 3-byte frames, Opaque forces alpha to 255, Blend keeps the blended alpha byte, and
// Copy takes the input eye's alpha.
enum class Alpha { None, Opaque, Blend, Copy };

// The 4-byte blend of a whole pixel: each byte (old (1024 - displace) +
// sample x displace) >> 10, the pairs multiplied and summed in 32 bits.
inline uint32_t displacePixel(uint32_t old, uint32_t sample, __m128i weights) {
  const __m128i zero = _mm_setzero_si128();
  // Interleaving the old and sample bytes, then widening them with zeros, leaves each 32-bit lane
  // holding one channel's (old, sample) pair of 16-bit words, which madd weighs against keyRow's
  // (1024 - displace, displace) pair.
  const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(old)),
                                                            _mm_cvtsi32_si128(static_cast<int32_t>(sample))),
                                          zero);
  // With displace 102 (the default 0.1), old 200 and sample 100: (200 x 922 + 100 x 102) >> 10 =
  // 190.
  const __m128i sums = _mm_srai_epi32(_mm_madd_epi16(pairs, weights), 10);
  const __m128i words = _mm_packs_epi32(sums, sums);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// One eye's target pixel from its chosen source pixel (the sample, or the
// pixel at (x, y)). In 3-byte frames a pixel outside the key takes the source
// pixel as it is.
template <int SrcBpp, int DstBpp, Alpha A>
inline void writePixel(uint8_t* res, const uint8_t* from, bool inside, uint32_t displace, __m128i weights,
                       const uint8_t* inputPixel) {
  if constexpr (DstBpp == 3) {
    for (int k = 0; k < 3; ++k) res[k] = inside ? displaceByte(res[k], from[k], displace) : from[k];
  } else {
    uint32_t v = displacePixel(platform::load4(res), platform::load4(from), weights);
    if constexpr (A == Alpha::Opaque) v |= 0xFF000000u;
    if constexpr (A == Alpha::Copy) v = (v & 0x00FFFFFFu) | (platform::load4(inputPixel) & 0xFF000000u);
    platform::store4(res, v);
  }
}

// Settings and images are taken by value: the byte stores below could
// otherwise alias them, and every field would be read again per pixel. The
// table's entry 0 rotates by nothing: (65536 dx) >> 16 is dx and (0 dy) >> 16
// is 0, so an unrotated pass leaves the products out.
template <int SrcBpp, int DstBpp, bool Linked, Alpha A1, Alpha A2, bool Rotated>
void keyRow(const LumaKeySettings s, const LumaGeometry g, platform::SinCosEntry rotation, const LumaImages im,
            int64_t y) {
  const int64_t w = g.width, h = g.height;
  const auto displace = static_cast<uint32_t>(s.displace);
  const __m128i weights = _mm_set1_epi32(static_cast<int32_t>((displace << 16) | (1024u - displace)));
  const uint8_t* const sources[2] = {im.source[0], im.source[1]};
  // Result and input rows are offset once, here. Sources stay whole because a sample may come from
  // any row.
  uint8_t* const results[2] = {im.result[0] + y * w * DstBpp, im.result[1] + y * w * DstBpp};
  const uint8_t* const inputs[2] = {im.input[0] + y * w * DstBpp, im.input[1] + y * w * DstBpp};
  const int64_t rowOffset = y - g.centreY;
  for (int64_t x = 0; x < w; ++x) {
    const int64_t at = y * w + x;
    const uint8_t* own[2] = {sources[0] + at * SrcBpp, sources[1] + at * SrcBpp};
    int32_t d[2];
    d[0] = std::abs(stereo::pixelLuma(own[0]) - s.keyValue);
    d[1] = Linked ? d[0] : std::abs(stereo::pixelLuma(own[1]) - s.keyValue);
    for (int e = 0; e < 2; ++e) {
      // The band includes R itself, where zoomAt is 0, so such pixels sample the frame centre.
      // With the defaults (range 0.21, zoom 0.1), R = 54, Z = 102 and zoomAt(0) = 101, so a pixel
      // 100 right of the shifted centre samples (101 x 100) >> 8 = 39 right.
      const bool inside = d[e] <= s.band.range;
      const uint8_t* from = own[e];
      if (inside) {
        SamplePoint p;
        if constexpr (Rotated) {
          p = samplePoint(g, rotation, zoomAt(s.band, d[e]), x, y, e);
        } else {
          const int64_t z = zoomAt(s.band, d[e]);
          p = {wrapInto(g.centreX + ((z * (x - g.shift[e] - g.centreX)) >> 8), w),
               wrapInto(g.centreY + ((z * rowOffset) >> 8), h)};
        }
        from = sources[e] + (p.v * w + p.u) * SrcBpp;
      }
      // Each eye has its own alpha argument, which lets the input pass's mode 2 blend the first
      // eye and copy alpha into the second.
      if (e == 0) {
        writePixel<SrcBpp, DstBpp, A1>(results[0] + x * DstBpp, from, inside, displace, weights,
                                       inputs[0] + x * DstBpp);
      } else {
        writePixel<SrcBpp, DstBpp, A2>(results[1] + x * DstBpp, from, inside, displace, weights,
                                       inputs[1] + x * DstBpp);
      }
    }
  }
}

template <bool Rotated>
void keyRowRotated(LumaPass pass, const LumaKeySettings& s, const LumaGeometry& g, platform::SinCosEntry rotation,
                   int32_t bytesPerPixel, const LumaImages& images, int64_t y) {
  constexpr Alpha None = Alpha::None, Opaque = Alpha::Opaque, Blend = Alpha::Blend, Copy = Alpha::Copy;
  const bool dot = pass == LumaPass::Dot;
  // 3-byte frames ignore the alpha mode and key each eye separately; the dot pass still reads
  // 4-byte canvas pixels. Any other pixel size writes nothing.
  if (bytesPerPixel == 3) {
    if (dot) return keyRow<4, 3, false, None, None, Rotated>(s, g, rotation, images, y);
    return keyRow<3, 3, false, None, None, Rotated>(s, g, rotation, images, y);
  }
  if (bytesPerPixel != 4) return;
  // Mode 1 links the keying and blends alpha. Mode 2 copies the input alpha in the dot pass, and
  // in the input pass it links the keying and copies alpha into the second eye only. Any other
  // value keys each eye separately and forces alpha opaque.
  switch (s.alphaMode) {
    case 1:
      return keyRow<4, 4, true, Blend, Blend, Rotated>(s, g, rotation, images, y);
    case 2:
      if (dot) return keyRow<4, 4, false, Copy, Copy, Rotated>(s, g, rotation, images, y);
      return keyRow<4, 4, true, Blend, Copy, Rotated>(s, g, rotation, images, y);
    default:
      return keyRow<4, 4, false, Opaque, Opaque, Rotated>(s, g, rotation, images, y);
  }
}

}  // namespace

void lumaKeyRow(LumaPass pass, const LumaKeySettings& s, const LumaGeometry& g, platform::SinCosEntry rotation,
                int32_t bytesPerPixel, const LumaImages& images, int64_t y) {
  // Only this exact identity entry takes the loop without products.
  if (rotation.sinValue == 0 && rotation.cosValue == 65536) {
    return keyRowRotated<false>(pass, s, g, rotation, bytesPerPixel, images, y);
  }
  keyRowRotated<true>(pass, s, g, rotation, bytesPerPixel, images, y);
}

}  // namespace painterly
