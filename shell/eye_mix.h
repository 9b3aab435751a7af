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

// A byte of doMix's blend with weight t (0 to 255): first + floor((second -
// first) x t / 256), in the non-negative form that fits 16 bits.
constexpr uint8_t doMixByte(uint32_t first, uint32_t second, uint32_t t) {
  return static_cast<uint8_t>((first * (256u - t) + second * t) >> 8);
}

// Copies the first source into the destination when they differ; then, for
// an amount of 255 or more, copies the second source over it (when they
// differ), and otherwise blends (doMixBlend). Amounts below 0 count as 0.
// Pixel sizes other than 3 or 4 and empty sizes do nothing. A destination
// that is the second source therefore ends as the first source.
void doMix(uint8_t* destination, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
           int32_t bytesPerPixel, int32_t amount);

// doMix's blend alone, amounts 0 to 254, rows split over the team: 3-byte
// pixels take each byte by doMixByte with t = amount; 4-byte pixels take all
// four bytes with t = (amount x second alpha) >> 8. Every pixel is read
// before it is written, so the destination may be either source. Other
// amounts, pixel sizes and empty sizes do nothing.
void doMixBlend(uint8_t* destination, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
                int32_t bytesPerPixel, int32_t amount);

}  // namespace shell
