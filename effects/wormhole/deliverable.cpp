#include "effects/wormhole/deliverable.h"

#include "effects/morph/deliverable.h"
#include "effects/morph/identity.h"
#include "effects/morph/state.h"
#include "effects/wormhole/identity.h"
#include "effects/wormhole/maps.h"

namespace wormhole {
namespace {

// Hooks of internal linkage, as the morph deliverable binds them.
int beforeSlots(shell::PlugObj& obj) { return morph::setupBeforeSlots(obj); }
int afterReady(shell::PlugObj& obj) { return morph::setupAfterReady(obj, kWormholeMapBuilders); }
void release(shell::PlugObj& obj) { morph::teardown(obj); }
int frame(shell::PlugObj& obj) { return morph::processFrameMulti(obj); }

}  // namespace

constexpr shell::Deliverable kWormhole1Deliverable{
    kWormhole1Identity,
    morph::kMorphParameters,
    {.setupBeforeSlots = beforeSlots, .setupAfterReady = afterReady, .teardown = release, .processFrameMulti = frame}};
static_assert(shell::validDeliverable(kWormhole1Deliverable));

}  // namespace wormhole
