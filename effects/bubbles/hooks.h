#pragma once
// The hooks that bind the lens-bubble effect to the shell.

#include "effects/bubbles/state.h"
#include "shell/deliverable.h"
#include "stereo/frames.h"

namespace bubbles {

// The per-frame routine, on the frame set it is handed: the instance's own
// from the frame wrappers, the host's word from function code 16.
int processFrame(shell::PlugObj& obj, stereo::MultiFrameSet* frames);

// The effect only reads its input eyes and writes every byte of both output
// eyes (the resample) without reading them.
inline constexpr shell::EffectHooks kHooks{.setupAfterReady = setupState,
                                           .teardown = teardown,
                                           .processFrameMultiWithSet = processFrame,
                                           .eyesOnLoan = true};

}  // namespace bubbles
