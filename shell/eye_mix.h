#pragma once
// Blends of two images of one eye.

#include <cstdint>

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

// round(x / 255) for x = keep x A + weight x B + 127 with keep + weight = 255,
// exactly and in a form that vectorises: (x + 1 + (x >> 8)) >> 8 equals
// x / 255 for every x below 65536.
inline uint8_t mixByte(uint32_t a, uint32_t b, uint32_t keep, uint32_t weight) {
  const uint32_t x = keep * a + weight * b + 127u;
  return static_cast<uint8_t>((x + 1u + (x >> 8)) >> 8);
}

// trunc(255 x "FX Amount") of a clamped value, the product in single precision.
constexpr int32_t fxAmountWeight(float fxAmount) { return static_cast<int32_t>(255.0f * fxAmount); }

// The "FX Amount" mix of an effected eye with its unprocessed eye: each colour
// byte is round(((255 - a) x unprocessed + a x effected) / 255), the alpha
// byte of 4-byte pixels is the unprocessed eye's. a = 255 gives the effected
// eye exactly, a = 0 the unprocessed eye. Any of the three images may be the
// same buffer. Pixel sizes other than 3 or 4 and a outside 0 to 255 do nothing.
void mixFxAmount(uint8_t* destination, const uint8_t* unprocessed, const uint8_t* effected, int32_t width,
                 int32_t height, int32_t bytesPerPixel, int32_t amount);

}  // namespace shell
