#pragma once
// Blends of two images of one eye.

#include <cstdint>
#include <cstring>

#include "platform/blend.h"
#include "platform/composite.h"

namespace shell {

// Copies source A into the destination when they differ, then composites
// source A (alpha 255 - amount) with source B (alpha amount) into it: 4-byte
// pixels by the caller's type with the alpha byte left as source A's, 3-byte
// pixels always by "over". When the destination is source B, the copy has
// replaced source B by source A before the composite reads it. Pixel sizes
// other than 3 or 4 and amounts outside 0 to 255 do nothing.
void compositeFrames(uint8_t* destination, const uint8_t* sourceA, const uint8_t* sourceB,
                     int32_t width, int32_t height, int32_t bytesPerPixel, int32_t amount,
                     platform::AlphaType type);

// trunc(255 x "FX Amount") of a clamped value, the product in single precision.
constexpr int32_t fxAmountWeight(float fxAmount) { return static_cast<int32_t>(255.0f * fxAmount); }

// The "FX Amount" mix of an effected eye with its unprocessed eye: each colour
// byte is round(((255 - a) x unprocessed + a x effected) / 255), the alpha
// byte of 4-byte pixels is the unprocessed eye's. a = 255 gives the effected
// eye exactly, a = 0 the unprocessed eye. Any of the three images may be the
// same buffer. Pixel sizes other than 3 or 4 and a outside 0 to 255 do nothing.
void mixFxAmount(uint8_t* destination, const uint8_t* unprocessed, const uint8_t* effected, int32_t width,
                 int32_t height, int32_t bytesPerPixel, int32_t amount);

// One row of that mix, Bpp 3 or 4, a 0 to 255: platform::mix255 of each
// colour byte. The output may be either source.
template <int Bpp>
inline void mixFxAmountRow(uint8_t* d, const uint8_t* unprocessed, const uint8_t* effected, int64_t pixels,
                           uint32_t amount) {
  const int64_t bytes = pixels * Bpp;
  if (amount == 0 || (amount == 255 && Bpp == 3)) {
    const uint8_t* from = amount == 0 ? unprocessed : effected;
    if (d != from) std::memcpy(d, from, static_cast<std::size_t>(bytes));
    return;
  }
  if (Bpp == 4 && amount == 255) {
    for (int64_t i = 0; i < bytes; i += 4) {
      uint32_t a, b;
      std::memcpy(&a, unprocessed + i, 4);
      std::memcpy(&b, effected + i, 4);
      const uint32_t p = (b & 0x00FFFFFFu) | (a & 0xFF000000u);
      std::memcpy(d + i, &p, 4);
    }
    return;
  }
  // Weight 0 keeps the unprocessed alpha byte exactly.
  const auto w = static_cast<uint16_t>(amount);
  const platform::U16x8 weights = Bpp == 4 ? platform::U16x8{w, w, w, 0, w, w, w, 0} : platform::U16x8{} + w;
  platform::mix255Row(d, unprocessed, effected, weights, bytes);
}

// Copies the first source into the destination when they differ; then, for
// an amount of 255 or more, copies the second source over it (when they
// differ), and otherwise blends (doMixBlend). Amounts below 0 count as 0.
// Pixel sizes other than 3 or 4 and empty sizes do nothing. A destination
// that is the second source therefore ends as the first source.
void doMix(uint8_t* destination, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
           int32_t bytesPerPixel, int32_t amount);

// doMix's blend alone, amounts 0 to 254, rows split over the team: 3-byte
// pixels take each byte by platform::blend256 with t = amount; 4-byte pixels
// take all four bytes with t = (amount x second alpha) >> 8. Every pixel is read
// before it is written, so the destination may be either source. Other
// amounts, pixel sizes and empty sizes do nothing.
void doMixBlend(uint8_t* destination, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
                int32_t bytesPerPixel, int32_t amount);

}  // namespace shell
