#pragma once
// The hooks that bind the luma key to the shell.

#include "effects/lumakey/state.h"
#include "shell/deliverable.h"

namespace lumakey {

// The per-frame routine on the instance's own frame set: the input
// conversion, both eyes keyed and mixed, the output conversion.
int processFrame(shell::PlugObj& obj);

// The routine only reads the input eyes, and the mix writes every byte of the
// output eyes without reading them, so the conversion steps may lend it the
// records' buffers.
inline constexpr shell::EffectHooks kHooks{.setupBeforeSlots = setupImages,
                                           .setupAfterReady = setupTable,
                                           .teardown = teardown,
                                           .processFrameMulti = processFrame,
                                           .eyesOnLoan = true};

}  // namespace lumakey
