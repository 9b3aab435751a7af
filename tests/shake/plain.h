#pragma once
// The shaken warp pixel by pixel as its rules are written: 32-bit unsigned
// positions that wrap, a remainder wherever a coordinate reaches the frame's
// side, one branch per pixel for the pixel size, the blur and the alpha, and
// the previous outputs copied from the output eyes afterwards. Plain and slow
// on purpose: the plug-in's warp is held against it.

#include <cstdint>

#include "effects/shake/frame.h"

namespace shake::testing {

// One eye; the map's low 32 bits, as the rules use them. Every sum must be
// exact in 32 bits (frames up to 5041 pixels a side).
void plainWarp(const uint8_t* input, const uint8_t* previous, uint8_t* output, int32_t width, int32_t height,
               const ShakeMap& map, int32_t shift, const WarpSettings& settings);

// runEffect with plainWarp for the warp.
int runShakePlain(ShakeState& state, ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height,
                  int32_t bytesPerPixel, const RandomDraw& draw);

}  // namespace shake::testing
