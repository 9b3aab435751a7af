/*
 * Builds the reference output of the luma key for both eyes. Each eye's input is remapped by a
 * keyed zoom, rotation and shift into a zoom image that the caller owns. That zoom image is then
 * blended back over the input into the output. runLumaKeyPlain fixes the order, because the mix
 * reads the finished zoom images.
 */
#include "tests/lumakey/plain.h"

#include <cstdlib>
#include <cstring>

namespace lumakey::testing {

void plainKeyedZoomRotate(const uint8_t* source, uint8_t* zoom, int32_t width, int32_t height,
                          int32_t bytesPerPixel, ParameterValues v, int eye) {
  const int32_t W = width, H = height, b = bytesPerPixel;
  const auto K = static_cast<int32_t>(255.0f * v[param::kSourceValue]);
  // R is at least 1, so the division on the next line never divides by zero.
  const int32_t R = static_cast<int32_t>(254.0f * v[param::kSourceRange]) + 1;
  const int32_t I = 65536 / R;
  const auto Zm = static_cast<int32_t>(1024.0f * v[param::kMaxZoom]);
  // 98304 * rotation, taken mod 65536, indexes the sine-cosine table; rotation 1.0 gives 98304 %
  // 65536 = 32768.
  const int32_t r = static_cast<int32_t>(98304.0f * v[param::kRotation]) % 65536;
  const auto D = static_cast<int32_t>((v[param::kDepthZoom] - 0.5f) * 255.0f);
  const float hw = static_cast<float>(W) * 0.5f;
  const int32_t h = W / 2, cy = H / 2;
  const float ctrX = v[eye == 0 ? param::kCtrXLeftEye : param::kCtrXRightEye];
  const auto cx = static_cast<int32_t>(hw + (ctrX - 0.5f) * 0.05f * hw);
  const int32_t S = platform::sinCosTable()[r].sinValue, C = platform::sinCosTable()[r].cosValue;
  // A - d * B equals Zm * I * (R - d), so z falls from about Zm at d = 0 to about 0 at d = R. For
  // example, with R = 1 and Max Zoom 0.5, I = 65536 and Zm = 512, so z = 512 at d = 0.
  const int32_t A = R * Zm * I, B = Zm * I;
  const int32_t P = (h - cx) * D;
  // Only interior pixels are written; the one-pixel border of zoom keeps whatever it held before.
  for (int32_t y = 1; y <= H - 2; ++y) {
    for (int32_t x = 1; x <= W - 2; ++x) {
      const uint8_t* p = source + (int64_t{y} * W + x) * b;
      // Each channel is halved before weighting, so Y stays near 0 to 127 while K spans 0 to 255.
      const int32_t Y = (((p[0] >> 1) * 4899) >> 14) + (((p[1] >> 1) * 9617) >> 14) + (((p[2] >> 1) * 1869) >> 14);
      const int32_t d = std::abs(Y - K);
      uint8_t* out = zoom + (int64_t{y} * W + x) * b;
      if (d > R) {
        std::memcpy(out, p, std::size_t(b));
        continue;
      }
      const int32_t z = (A - d * B) >> 16;
      const int32_t s = (P * z) >> 14;
      // z is scaled by 256: z = 256 leaves the offset from the centre unchanged and z = 512
      // doubles it.
      const int32_t dx = ((x - cx) * z) >> 8, dy = ((y - cy) * z) >> 8;
      int32_t u = cx + s + ((C * dx) >> 16) - ((S * dy) >> 16);
      int32_t vv = cy + ((S * dx) >> 16) + ((C * dy) >> 16);
      // The remainder can be negative in C++, so it is moved into [0, W); rows are handled the
      // same way into [0, H).
      u %= W;
      if (u < 0) u += W;
      vv %= H;
      if (vv < 0) vv += H;
      std::memcpy(out, source + (int64_t{vv} * W + u) * b, std::size_t(b));
    }
  }
}

void plainMix(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
              int32_t bytesPerPixel, int32_t amount) {
  const int64_t n = int64_t{width} * height;
  for (int64_t p = 0; p < n; ++p) {
    const uint8_t* a = first + p * bytesPerPixel;
    const uint8_t* s = second + p * bytesPerPixel;
    uint8_t* d = dst + p * bytesPerPixel;
    // With four bytes per pixel, the weight is the amount scaled by the second image's fourth
    // byte.
    const int32_t t = bytesPerPixel == 4 ? (amount * s[3]) >> 8 : amount;
    for (int32_t k = 0; k < bytesPerPixel; ++k) {
      // At an amount of 255 or more, the second image's bytes are copied whole, the fourth byte
      // included.
      d[k] = amount >= 255 ? s[k] : static_cast<uint8_t>(a[k] + (((s[k] - a[k]) * t) >> 8));
    }
  }
}

void runLumaKeyPlain(uint8_t* const zoom[2], ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height,
                     int32_t bytesPerPixel) {
  for (int e = 0; e < 2; ++e) plainKeyedZoomRotate(eyes.input[e], zoom[e], width, height, bytesPerPixel, v, e);
  const auto amount = static_cast<int32_t>(255.0f * v[param::kDisplacement]);
  for (int e = 0; e < 2; ++e) plainMix(eyes.output[e], eyes.input[e], zoom[e], width, height, bytesPerPixel, amount);
}

}  // namespace lumakey::testing
