#pragma once
// The hooks that bind the film strip to the shell.

#include "effects/filmtiles/state.h"
#include "shell/deliverable.h"

namespace filmtiles {

// The per-frame routine on the instance's own frame set: the input
// conversion, the grid's frame on both eyes, the output conversion.
int processFrame(shell::PlugObj& obj);

// The routine only reads the input eyes and writes every byte of the output
// eyes at the end, so the conversion steps may lend it the records' buffers.
inline constexpr shell::EffectHooks kHooks{.setupBeforeSlots = setupMosaics,
                                           .setupAfterReady = setupGrid,
                                           .teardown = teardown,
                                           .processFrameMulti = processFrame,
                                           .eyesOnLoan = true};

}  // namespace filmtiles
