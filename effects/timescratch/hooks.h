#pragma once
// The hooks that bind the time-scratch effect to the shell.

#include "effects/timescratch/state.h"
#include "shell/deliverable.h"

namespace timescratch {

// The per-frame routine of both: the input conversion, the effect on both
// eyes, the output conversion.
template <class V>
int processFrame(shell::PlugObj& obj);

// The effect reads only the input eyes and writes every output byte, after
// its one check: the conversion steps may lend it the records' buffers.
template <class V>
consteval shell::EffectHooks hooksFor() {
  return {.setupBeforeSlots = setupHistory,
          .setupAfterReady = setupControls<V>,
          .teardown = teardown,
          .processFrameMulti = processFrame<V>,
          .eyesOnLoan = true};
}

}  // namespace timescratch
