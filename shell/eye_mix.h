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

}  // namespace shell
