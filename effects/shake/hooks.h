#pragma once
// Qov3DJitter1: the camera shake bound to the shell.

#include "effects/shake/identity.h"
#include "effects/shake/state.h"
#include "shell/deliverable.h"

namespace shake {

// The effect on both eyes: both shaken, the previous outputs renewed.
int frameHook(const shell::FrameContext& frame);

// The effect only reads the input eyes and writes every byte of the output
// eyes, so the conversion steps may lend it the records' buffers. Function
// code 16 runs it on the frame set the host names.
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupBeforeSlots = setupFrames,
                                           .setupAfterReady = setupChannels,
                                           .teardown = shell::destroyEffectState<ShakeState>,
                                           .takesFrameSet = true,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kJitter1{kJitter1Identity, kJitterParameters, kHooks};
static_assert(shell::validDeliverable(kJitter1));

}  // namespace shake
