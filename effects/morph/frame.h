#pragma once
// One morph frame on both eyes: each eye drawn through the current map, which
// morphs toward the target "Twister Map" selects, then scrolled, tiled and
// shaded, then mixed with the unprocessed eye by "FX Amount". The wormhole
// deliverable draws its frames here too, through its own maps.

#include "shell/frame.h"

namespace morph {

// One frame of the effect on a state the set-up made: reads the unprocessed
// input eyes, renders the work eyes and leaves them mixed with the input by
// "FX Amount" in the output eyes.
void runEffect(const shell::FrameContext& frame);

}  // namespace morph
