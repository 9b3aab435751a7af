#pragma once
// Qov3DEchoLoop1: the echo loop bound to the shell.

#include "effects/echoloop/identity.h"
#include "effects/echoloop/state.h"
#include "shell/deliverable.h"

namespace echoloop {

// The effect on both eyes: the echo pass, the previous outputs renewed.
int frameHook(const shell::FrameContext& frame);

// The effect only reads the input eyes and writes every byte of the output
// eyes (from the previous outputs where no pass runs), so the conversion
// steps may lend it the records' buffers. Function code 16 runs it on the
// frame set the host names.
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupBeforeSlots = setupFrames,
                                           .setupAfterReady = setupMotion,
                                           .teardown = shell::destroyEffectState<EchoLoopState>,
                                           .takesFrameSet = true,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kEchoLoop1{kEchoLoop1Identity, kEchoLoopParameters, kHooks};
static_assert(shell::validDeliverable(kEchoLoop1));

}  // namespace echoloop
