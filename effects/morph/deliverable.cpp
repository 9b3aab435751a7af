/*
 * Defines the Morph1 deliverable. Its frame routine converts the input into eyes, renders the
 * morph, and converts the eyes back to output, returning -1 if the first conversion fails.
 */
#include "effects/morph/deliverable.h"

#include "effects/morph/identity.h"
#include "effects/morph/maps.h"
#include "effects/morph/render.h"
#include "stereo/steps.h"

namespace morph {

int processFrameMulti(shell::PlugObj& obj) {
  if (stereo::convertInputToEyes(obj, obj.fMulti) != 0) return -1;
  renderFrame(obj, *obj.processMultiFrameIn1, *obj.processMultiFrameOut1);
  return stereo::convertEyesToOutput(obj, obj.fMulti);
}

constexpr shell::Deliverable kMorph1Deliverable{kMorph1Identity, kMorphParameters, hooksFor<kMorphMapBuilders>(processFrameMulti)};
static_assert(shell::validDeliverable(kMorph1Deliverable));

}  // namespace morph
