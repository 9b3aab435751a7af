#pragma once
// The hooks that bind the echo loop to the shell.

#include "effects/echoloop/state.h"
#include "shell/deliverable.h"
#include "stereo/frames.h"

namespace echoloop {

// The per-frame routine, on the frame set it is handed: the input
// conversion, the echo pass of both eyes, the previous outputs renewed, the
// output conversion.
int processFrame(shell::PlugObj& obj, stereo::MultiFrameSet* frames);

// The output eyes are read back as the next frame's previous output and, in
// the modes without a pass, shown again: they are never lent.
inline constexpr shell::EffectHooks kHooks{.setupBeforeSlots = setupFrames,
                                           .setupAfterReady = setupMotion,
                                           .teardown = teardown,
                                           .processFrameMultiWithSet = processFrame};

}  // namespace echoloop
