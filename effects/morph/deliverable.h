#pragma once
// Qov3DMorph1: the shell, the morph render and the morph maps.

#include "effects/morph/state.h"
#include "shell/deliverable.h"

namespace morph {

// The per-frame routine of both plug-ins: the input conversion, the render,
// the output conversion.
int processFrameMulti(shell::PlugObj& obj);

template <const MapBuilders& Maps>
int setupMaps(shell::PlugObj& obj) {
  return setupAfterReady(obj, Maps);
}

// The hooks of a deliverable that draws through the maps of Maps. `frame` is
// processFrameMulti, or a wrapper of it in a unit that does not define it:
// with the sanitizers on, only the address of a function defined in the unit
// is a constant that validDeliverable can test.
template <const MapBuilders& Maps>
consteval shell::EffectHooks hooksFor(int (*frame)(shell::PlugObj&)) {
  return {.setupBeforeSlots = setupBeforeSlots,
          .setupAfterReady = setupMaps<Maps>,
          .teardown = teardown,
          .processFrameMulti = frame,
          .eyesOnLoan = true};
}

extern const shell::Deliverable kMorph1Deliverable;

}  // namespace morph
