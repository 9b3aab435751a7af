#include "effects/morph/deliverable.h"

#include "effects/morph/identity.h"
#include "effects/morph/maps.h"
#include "effects/morph/render.h"
#include "effects/morph/state.h"
#include "stereo/steps.h"

namespace morph {

int processFrameMulti(shell::PlugObj& obj) {
  if (stereo::convertInputToEyes(obj, obj.fMulti) != 0) return -1;
  renderFrame(obj, *obj.processMultiFrameIn1, *obj.processMultiFrameOut1);
  return stereo::convertEyesToOutput(obj, obj.fMulti);
}

namespace {

// Hooks of internal linkage: with the sanitizers on, only their addresses are
// constants that validDeliverable can test.
int beforeSlots(shell::PlugObj& obj) { return setupBeforeSlots(obj); }
int afterReady(shell::PlugObj& obj) { return setupAfterReady(obj, kMorphMapBuilders); }
void release(shell::PlugObj& obj) { teardown(obj); }
int frame(shell::PlugObj& obj) { return processFrameMulti(obj); }

}  // namespace

constexpr shell::Deliverable kMorph1Deliverable{
    kMorph1Identity,
    kMorphParameters,
    {.setupBeforeSlots = beforeSlots, .setupAfterReady = afterReady, .teardown = release, .processFrameMulti = frame}};
static_assert(shell::validDeliverable(kMorph1Deliverable));

}  // namespace morph
