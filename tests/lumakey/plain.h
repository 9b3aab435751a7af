#pragma once
// The luma key as its rules are written: the keyed zoom pixel by pixel on
// the calling thread in 32-bit integers, nothing taken from a table but the
// sine and cosine, and the mix byte by byte. Plain and slow on purpose: the
// plug-in's frame is held against it. Exact for frames up to a few thousand
// pixels a side.

#include <cstdint>

#include "effects/lumakey/state.h"

namespace lumakey::testing {

void plainKeyedZoomRotate(const uint8_t* source, uint8_t* zoom, int32_t width, int32_t height,
                          int32_t bytesPerPixel, ParameterValues v, int eye);

// dst from first and second by the blend's rule for an amount of 0 to 255.
void plainMix(uint8_t* dst, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
              int32_t bytesPerPixel, int32_t amount);

// runEffect with the two above, zoom images the caller's.
void runLumaKeyPlain(uint8_t* const zoom[2], ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height,
                     int32_t bytesPerPixel);

}  // namespace lumakey::testing
