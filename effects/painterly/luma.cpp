#include "effects/painterly/luma.h"

#include <cstdlib>

namespace painterly {

LumaKeySettings lumaKeySettings(ParameterValues values, uint32_t first) {
  const auto row = [&](uint32_t r) { return values[first + r]; };
  LumaKeySettings s{};
  s.zoom = static_cast<int32_t>(1024.0f * row(lumaRow::kZoom));
  s.keyValue = static_cast<int32_t>(255.0f * row(lumaRow::kValue));
  s.keyRange = static_cast<int32_t>(254.0f * row(lumaRow::kRange)) + 1;
  s.keyRangeInverse = 65536 / s.keyRange;
  s.alphaMode = threeWaySetting(row(lumaRow::kAlphaMode));
  s.displace = static_cast<int32_t>(1024.0f * row(lumaRow::kDisplace));
  s.rotationIndex = static_cast<int32_t>(98304.0f * row(lumaRow::kRotation)) & 0xFFFF;
  s.zoomBase = s.keyRange * s.zoom * s.keyRangeInverse;
  s.zoomSlope = s.zoom * s.keyRangeInverse;
  return s;
}

LumaGeometry lumaGeometry(int32_t width, int32_t height, float ctrXLeftEye, float ctrXRightEye) {
  // About width / 100: product first, then quotient.
  const float k = 19.2f * static_cast<float>(width) / 1920.0f;
  return {width, height, width >> 1, height >> 1,
          {static_cast<int32_t>((ctrXLeftEye - 0.5f) * k), static_cast<int32_t>((ctrXRightEye - 0.5f) * k)}};
}

namespace {

enum class Alpha { None, Opaque, Blend, Copy };

// One eye's target pixel from its chosen source pixel (the sample, or the
// pixel at (x, y)). In 3-byte frames a pixel outside the key takes the source
// pixel as it is.
template <int DstBpp, Alpha A>
inline void writePixel(uint8_t* res, const uint8_t* from, bool inside, uint32_t displace, const uint8_t* inputPixel) {
  if (DstBpp == 3 && !inside) {
    res[0] = from[0];
    res[1] = from[1];
    res[2] = from[2];
    return;
  }
  for (int k = 0; k < 3; ++k) res[k] = displaceByte(res[k], from[k], displace);
  if constexpr (A == Alpha::Opaque) res[3] = 255;
  if constexpr (A == Alpha::Blend) res[3] = displaceByte(res[3], from[3], displace);
  if constexpr (A == Alpha::Copy) res[3] = inputPixel[3];
}

template <int SrcBpp, int DstBpp, bool Linked, Alpha A1, Alpha A2>
void keyRow(const LumaKeySettings& s, const LumaGeometry& g, platform::SinCosEntry rotation, const LumaImages& im,
            int64_t y) {
  const int64_t w = g.width;
  const auto displace = static_cast<uint32_t>(s.displace);
  for (int64_t x = 0; x < w; ++x) {
    const int64_t at = y * w + x;
    const uint8_t* own[2] = {im.source[0] + at * SrcBpp, im.source[1] + at * SrcBpp};
    int32_t d[2];
    d[0] = std::abs(pixelLuma(own[0]) - s.keyValue);
    d[1] = Linked ? d[0] : std::abs(pixelLuma(own[1]) - s.keyValue);
    for (int e = 0; e < 2; ++e) {
      const bool inside = d[e] <= s.keyRange;
      const uint8_t* from = own[e];
      if (inside) {
        const SamplePoint p = samplePoint(g, rotation, zoomWeight(s, d[e]), x, y, e);
        from = im.source[e] + (p.v * w + p.u) * SrcBpp;
      }
      const uint8_t* inputPixel = im.input[e] + at * DstBpp;
      uint8_t* res = im.result[e] + at * DstBpp;
      if (e == 0) {
        writePixel<DstBpp, A1>(res, from, inside, displace, inputPixel);
      } else {
        writePixel<DstBpp, A2>(res, from, inside, displace, inputPixel);
      }
    }
  }
}

}  // namespace

void lumaKeyRow(LumaPass pass, const LumaKeySettings& s, const LumaGeometry& g, platform::SinCosEntry rotation,
                int32_t bytesPerPixel, const LumaImages& images, int64_t y) {
  constexpr Alpha None = Alpha::None, Opaque = Alpha::Opaque, Blend = Alpha::Blend, Copy = Alpha::Copy;
  const bool dot = pass == LumaPass::Dot;
  if (bytesPerPixel == 3) {
    if (dot) return keyRow<4, 3, false, None, None>(s, g, rotation, images, y);
    return keyRow<3, 3, false, None, None>(s, g, rotation, images, y);
  }
  if (bytesPerPixel != 4) return;
  switch (s.alphaMode) {
    case 1:
      return keyRow<4, 4, true, Blend, Blend>(s, g, rotation, images, y);
    case 2:
      if (dot) return keyRow<4, 4, false, Copy, Copy>(s, g, rotation, images, y);
      return keyRow<4, 4, true, Blend, Copy>(s, g, rotation, images, y);
    default:
      return keyRow<4, 4, false, Opaque, Opaque>(s, g, rotation, images, y);
  }
}

}  // namespace painterly
