#pragma once
// Qov3DWormhole1: the morph render, state and parameters bound to the shell
// with the wormhole maps.

#include "effects/morph/hooks.h"
#include "effects/wormhole/identity.h"
#include "effects/wormhole/maps.h"

namespace wormhole {

inline constexpr shell::Deliverable kWormhole1{kWormhole1Identity, morph::kMorphParameters,
                                               morph::kHooks<kWormholeMapBuilders>};
static_assert(shell::validDeliverable(kWormhole1));

}  // namespace wormhole
