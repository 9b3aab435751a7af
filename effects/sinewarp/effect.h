#pragma once
// One frame of the sine-wave effect on both eyes: advance the wave, warp each
// input eye and feed it into its feedback image, fold the result back into
// the feedback image, and mix it with the unprocessed eye by "FX Amount".

#include <cstdint>

#include "effects/sinewarp/state.h"
#include "effects/sinewarp/warp.h"

namespace sinewarp {

struct EyeBuffers {
  const uint8_t* in1;  // the converted input eyes, W x H pixels each
  const uint8_t* in2;
  uint8_t* out1;       // the eyes the output conversion reads
  uint8_t* out2;
};

// The plug-ins' path: one pass per row reads and writes each pixel once,
// with source rows and columns taken from tables rebuilt only when the
// frame size or depth parameters change. Leaves the work images and warp
// maps alone.
void runEffect(SineWarpState& state, ParameterValues values, int32_t bytesPerPixel, const EyeBuffers& eyes);

// The same frame step by step: both warp maps, remapWithFeed into the work
// images, the feedback composite and the mix, each over the whole frame.
// Gives the same bytes and wave phase; tests hold the fast path against it.
void runEffectStraight(SineWarpState& state, ParameterValues values, int32_t bytesPerPixel,
                       const EyeBuffers& eyes);

}  // namespace sinewarp
