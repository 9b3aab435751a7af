#include "platform/composite.h"

namespace platform {
namespace {

// out = round((wA * A + wB * B) / den), den odd; wA * 255 + wB * 255 < 2^32.
struct Weights {
  uint32_t wA;
  uint32_t wB;
  uint32_t den;
};

Weights weightsFor(AlphaType type, uint32_t a1, uint32_t a2) {
  switch (type) {
    case AlphaType::Over:
      return {a1 * 255u, (255u - a1) * a2, 65025u};
    case AlphaType::ATop:
      return {a1 * a2, (255u - a1) * a2, 65025u};
    case AlphaType::Plus:
    default:
      // Not platform::mix255: plus weighs its sources by two alphas of their
      // own, whose sum may pass 255 (saturating), and its sums reach
      // 2 x 255 x 255, past where mix255's division by 255 is exact.
      return {a1, a2, 255u};
  }
}

template <int Channels, uint32_t Den>
void compositeLoop(const uint8_t* a, const uint8_t* b, uint8_t* d, int64_t pixels, uint32_t wA,
                   uint32_t wB) {
  constexpr int kStride = Channels == 4 ? 4 : 3;
  for (int64_t i = 0; i < pixels; ++i) {
    const int64_t o = i * kStride;
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = (wA * a[o + k] + wB * b[o + k] + Den / 2) / Den;
      d[o + k] = static_cast<uint8_t>(v > 255u ? 255u : v);
    }
  }
}

}  // namespace

void alphaCompositeConstant(const uint8_t* srcA, uint8_t alphaA, const uint8_t* srcB,
                            uint8_t alphaB, uint8_t* dst, int64_t pixelCount, int channels,
                            AlphaType type) {
  if (pixelCount <= 0 || (channels != 3 && channels != 4)) return;
  const Weights w = weightsFor(type, alphaA, alphaB);
  if (w.den == 255u) {
    if (channels == 4) compositeLoop<4, 255u>(srcA, srcB, dst, pixelCount, w.wA, w.wB);
    else compositeLoop<3, 255u>(srcA, srcB, dst, pixelCount, w.wA, w.wB);
  } else {
    if (channels == 4) compositeLoop<4, 65025u>(srcA, srcB, dst, pixelCount, w.wA, w.wB);
    else compositeLoop<3, 65025u>(srcA, srcB, dst, pixelCount, w.wA, w.wB);
  }
}

}  // namespace platform
