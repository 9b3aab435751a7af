#pragma once
// Qov3DBubbles1: the lens-bubble effect bound to the shell.

#include "effects/bubbles/identity.h"
#include "effects/bubbles/state.h"
#include "shell/deliverable.h"

namespace bubbles {

// The effect on both eyes.
int frameHook(const shell::FrameContext& frame);

// The effect only reads its input eyes and writes every byte of both output
// eyes (the resample) without reading them. Function code 16 runs it on the
// frame set the host names.
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupAfterReady = setupState,
                                           .teardown = shell::destroyEffectState<BubblesState>,
                                           .takesFrameSet = true,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kBubbles1{kBubbles1Identity, kBubbles1Parameters, kHooks};
static_assert(shell::validDeliverable(kBubbles1));

}  // namespace bubbles
