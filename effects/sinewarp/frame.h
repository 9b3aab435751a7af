#pragma once
// One frame of the sine-wave effect on both eyes: advance the wave, warp each
// input eye and feed it into its feedback image, fold the result back into
// the feedback image, and mix it with the unprocessed eye by "FX Amount".

#include <cstdint>

#include "effects/sinewarp/state.h"
#include "effects/sinewarp/warp.h"
#include "shell/frame.h"

namespace sinewarp {

// One pass per row reads and writes each pixel once, with source rows and
// columns taken from tables rebuilt only when the depth parameters, the
// amplitudes or the centres change; no warp map or work image is ever made.
void runEffect(SineWarpState& state, ParameterValues values, int32_t bytesPerPixel, const shell::Eyes& eyes);

}  // namespace sinewarp
