#pragma once
// Qov3DMorph1: the morph render bound to the shell with the morph maps. The
// wormhole deliverable binds the same render with its own maps.

#include "effects/morph/identity.h"
#include "effects/morph/maps.h"
#include "effects/morph/state.h"
#include "shell/deliverable.h"

namespace morph {

// The render on both eyes, through the maps the set-up chose.
int frameHook(const shell::FrameContext& frame);

template <const MapBuilders& Maps>
int setupMaps(shell::PlugObj& obj) {
  return setupAfterReady(obj, Maps);
}

// The hooks of a deliverable that draws through the maps of Maps.
template <const MapBuilders& Maps>
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupBeforeSlots = setupBeforeSlots,
                                           .setupAfterReady = setupMaps<Maps>,
                                           .teardown = shell::destroyEffectState<MorphState>,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kMorph1{kMorph1Identity, kMorphParameters, kHooks<kMorphMapBuilders>};
static_assert(shell::validDeliverable(kMorph1));

}  // namespace morph
