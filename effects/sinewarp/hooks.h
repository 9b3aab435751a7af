#pragma once
// The hooks that bind the sine-wave effect to the shell.

#include "effects/sinewarp/state.h"
#include "shell/deliverable.h"

namespace sinewarp {

// The per-frame routines: the input conversion, the effect on both eyes, the
// output conversion.
int processTwoAxisFrame(shell::PlugObj& obj);   // Qov3DRipple1
int processDiagonalFrame(shell::PlugObj& obj);  // Qov3DRipple2
int processEnvelopeFrame(shell::PlugObj& obj);  // Qov3DRipple3

template <Variant V>
consteval shell::EffectHooks hooksFor(int (*processFrameMulti)(shell::PlugObj&)) {
  return {.setupBeforeSlots = setupImages,
          .setupAfterReady = setupTables<V>,
          .teardown = teardown,
          .processFrameMulti = processFrameMulti};
}

}  // namespace sinewarp
