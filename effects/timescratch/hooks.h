#pragma once
// The hooks that bind the time-scratch effect to the shell.

#include "effects/timescratch/state.h"
#include "shell/deliverable.h"

namespace timescratch {

// The per-frame routines: the input conversion, the effect on both eyes,
// the output conversion. Plain functions, whose addresses stay constants
// where the sanitizer keeps its null-pointer checks.
int processFrameVariation1(shell::PlugObj& obj);
int processFrameVariation2(shell::PlugObj& obj);

// The effect reads only the input eyes and writes every output byte, after
// its one check: the conversion steps may lend it the records' buffers.
template <class V>
consteval shell::EffectHooks hooksFor() {
  return {.setupBeforeSlots = setupHistory,
          .setupAfterReady = setupControls<V>,
          .teardown = teardown,
          .processFrameMulti = V::kWindows ? processFrameVariation2 : processFrameVariation1,
          .eyesOnLoan = true};
}

}  // namespace timescratch
