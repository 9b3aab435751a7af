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

// The routine only reads the input eyes and writes every byte of the output
// eyes (from the previous outputs where no pass runs), so the conversion
// steps may lend it the records' buffers.
inline constexpr shell::EffectHooks kHooks{.setupBeforeSlots = setupFrames,
                                           .setupAfterReady = setupMotion,
                                           .teardown = teardown,
                                           .processFrameMultiWithSet = processFrame,
                                           .eyesOnLoan = true};

}  // namespace echoloop
