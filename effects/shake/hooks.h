#pragma once
// The hooks that bind the camera shake to the shell.

#include "effects/shake/state.h"
#include "shell/deliverable.h"
#include "stereo/frames.h"

namespace shake {

// The per-frame routine, on the frame set it is handed: the input
// conversion, both eyes shaken, the previous outputs renewed, the output
// conversion.
int processFrame(shell::PlugObj& obj, stereo::MultiFrameSet* frames);

// The routine only reads the input eyes, writes every byte of the output
// eyes, and refuses a frame before it writes them, so the conversion steps
// may lend it the records' buffers.
inline constexpr shell::EffectHooks kHooks{.setupBeforeSlots = setupFrames,
                                           .setupAfterReady = setupChannels,
                                           .teardown = teardown,
                                           .processFrameMultiWithSet = processFrame,
                                           .eyesOnLoan = true};

}  // namespace shake
