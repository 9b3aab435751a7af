#pragma once
// The hooks that bind the sine-wave effect to the shell.

#include "effects/sinewarp/state.h"
#include "shell/deliverable.h"

namespace sinewarp {

// The per-frame routine of all three: the input conversion, the effect on
// both eyes (the state knows its variant), the output conversion.
int processFrame(shell::PlugObj& obj);

template <Variant V>
consteval shell::EffectHooks hooksFor() {
  return {.setupBeforeSlots = setupImages,
          .setupAfterReady = setupTables<V>,
          .teardown = teardown,
          .processFrameMulti = processFrame,
          .eyesOnLoan = true};
}

}  // namespace sinewarp
