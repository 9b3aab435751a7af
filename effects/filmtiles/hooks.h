#pragma once
// The hooks that bind the film strip to the shell.

#include "effects/filmtiles/state.h"
#include "shell/deliverable.h"

namespace filmtiles {

// The per-frame routine on the instance's own frame set: the input
// conversion, the grid's frame on both eyes, the output conversion.
int processFrame(shell::PlugObj& obj);

// The output eyes are read back as the grid the previous frame left: they
// are never lent.
inline constexpr shell::EffectHooks kHooks{.setupBeforeSlots = setupMosaics,
                                           .setupAfterReady = setupGrid,
                                           .teardown = teardown,
                                           .processFrameMulti = processFrame};

}  // namespace filmtiles
