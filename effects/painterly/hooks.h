#pragma once
// The hooks that bind the painterly effect to the shell.

#include "effects/painterly/state.h"
#include "shell/deliverable.h"

namespace painterly {

// The per-frame routine: the input conversion, the effect on both eyes, the
// output conversion.
int processFrame(shell::PlugObj& obj);

// The effect reads its input eyes only and writes every byte of both output
// eyes (the shading) before it reads them (the mix).
inline constexpr shell::EffectHooks kHooks{.setupBeforeSlots = setupImages,
                                           .setupAfterReady = setupTables,
                                           .teardown = teardown,
                                           .processFrameMulti = processFrame,
                                           .eyesOnLoan = true};

}  // namespace painterly
