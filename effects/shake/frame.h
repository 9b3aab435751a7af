#pragma once
// One camera-shake frame on both eyes.

#include <cstdint>

#include "effects/shake/shake.h"
#include "effects/shake/state.h"
#include "effects/shake/warp.h"
#include "shell/frame.h"

namespace shake {

// One frame of 3- or 4-byte pixels: the draws, the channels moved, the map,
// both eyes warped and kept as the next previous outputs.
void runEffect(ShakeState& state, ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height,
               int32_t bytesPerPixel, const RandomDraw& draw);

// The frame's values before the warp, in the order of the draws: the shake,
// the channels whose intervals end, the jitter. Moves the channels.
struct FrameMotion {
  ShakeMap map;
  int32_t shift1;
  int32_t shift2;
  WarpSettings warp;
};
FrameMotion moveOneFrame(MotionChannels& channels, ParameterValues v, int32_t width, int32_t height,
                         int32_t bytesPerPixel, const RandomDraw& draw);

}  // namespace shake
