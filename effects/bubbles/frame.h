#pragma once
// One lens-bubble frame on both eyes: the lens budget, the bubbles seeded or
// moved when the frame draws, their lenses projected, then, a band of rows
// of one eye at a time, the warp map reset to the identity, the lenses
// stamped into it and the output resampled through it while it is still in
// the cache.

#include <cstdint>

#include "effects/bubbles/params.h"
#include "effects/bubbles/state.h"
#include "shell/frame.h"

namespace bubbles {

// Runs the effect on the state's frame size and pixel size, drawing from
// `draw` (6168 numbers in a frame that seeds, none otherwise).
void runEffect(BubblesState& state, ParameterValues values, const shell::Eyes& eyes, RandomDraw draw = {});

}  // namespace bubbles
