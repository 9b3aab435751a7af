/*
 * Shades pixels [begin, end) of both eyes by choosing a compiled loop at run time. shadePixels
 * chooses grain on or off by noiseLevel, shadeVariant chooses the pixel size and alpha handling,
 * and shade runs the chosen loop over eye 0 and then eye 1. Each loop scales the result's colour
 * bytes by a factor made from the density and noise bytes.
 */
#include "effects/painterly/shade.h"

namespace painterly {
namespace {

enum class Alpha { None, Copied, Shaded, Opaque };

template <int Bpp, bool Grain, Alpha A>
void shade(const ShadeSettings& s, const ShadeImages& im, int64_t begin, int64_t end) {
  ShadeSettings settings = s;
  // The loop shades with a copy, so the grain-less variant can zero noiseLevel without changing
  // the caller's settings.
  if constexpr (!Grain) settings.noiseLevel = 0;
  for (int e = 0; e < 2; ++e) {
    const uint8_t* density = im.density[e];
    const uint8_t* result = im.result[e];
    const uint8_t* input = im.input[e];
    uint8_t* out = im.output[e];
    for (int64_t i = begin; i < end; ++i) {
      const int32_t m = shadeFactor(settings, density[i], Grain ? im.noise[i] : uint8_t{0});
      // (m x c) >> 8: m = 255 takes c = 200 to (255 x 200) >> 8 = 199.
      for (int k = 0; k < 3; ++k) out[i * Bpp + k] = static_cast<uint8_t>((m * result[i * Bpp + k]) >> 8);
      if constexpr (A == Alpha::Copied) out[i * 4 + 3] = input[i * 4 + 3];
      if constexpr (A == Alpha::Shaded) out[i * 4 + 3] = static_cast<uint8_t>((m * result[i * 4 + 3]) >> 8);
      if constexpr (A == Alpha::Opaque) out[i * 4 + 3] = 255;
    }
  }
}

template <bool Grain>
void shadeVariant(const ShadeSettings& s, int32_t bytesPerPixel, const ShadeImages& im, int64_t begin, int64_t end) {
  if (bytesPerPixel == 3) return shade<3, Grain, Alpha::None>(s, im, begin, end);
  if (bytesPerPixel != 4) return;
  // 2 copies the input's alpha, 1 scales the result's alpha by the same factor, and any other
  // value, negatives included, writes 255.
  switch (s.noiseAlphaMode) {
    case 2:
      return shade<4, Grain, Alpha::Copied>(s, im, begin, end);
    case 1:
      return shade<4, Grain, Alpha::Shaded>(s, im, begin, end);
    default:
      return shade<4, Grain, Alpha::Opaque>(s, im, begin, end);
  }
}

}  // namespace

void shadePixels(const ShadeSettings& s, int32_t bytesPerPixel, const ShadeImages& images, int64_t begin,
                 int64_t end) {
  if (s.noiseLevel > 0) return shadeVariant<true>(s, bytesPerPixel, images, begin, end);
  shadeVariant<false>(s, bytesPerPixel, images, begin, end);
}

}  // namespace painterly
