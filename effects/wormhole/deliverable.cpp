/*
 * Binds the wormhole identity to the morph parameter table and to morph hooks built from the
 * wormhole map builders, with each frame rendered by morph::processFrameMulti.
 */
#include "effects/wormhole/deliverable.h"

#include "effects/morph/deliverable.h"
#include "effects/morph/identity.h"
#include "effects/wormhole/identity.h"
#include "effects/wormhole/maps.h"

namespace wormhole {
namespace {

int frame(shell::PlugObj& obj) { return morph::processFrameMulti(obj); }

}  // namespace

constexpr shell::Deliverable kWormhole1Deliverable{kWormhole1Identity, morph::kMorphParameters,
                                                   morph::hooksFor<kWormholeMapBuilders>(frame)};
static_assert(shell::validDeliverable(kWormhole1Deliverable));

}  // namespace wormhole
