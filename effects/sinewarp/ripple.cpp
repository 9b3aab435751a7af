#include <array>

#include "effects/sinewarp/effect.h"
#include "effects/sinewarp/hooks.h"
#include "effects/sinewarp/identity.h"
#include "stereo/steps.h"

namespace sinewarp {

int processFrame(shell::PlugObj& obj) {
  if (stereo::convertInputToEyes(obj, obj.fMulti) != 0) return -1;
  std::array<float, param::kCount> values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = obj.param(i);
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  runEffect(stateOf(obj), values, obj.fMulti->inFrames[0]->bytesPerPixel,
            {in.pEye1_FrameData, in.pEye2_FrameData, out.pEye1_FrameData, out.pEye2_FrameData});
  return stereo::convertEyesToOutput(obj, obj.fMulti);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kRipple1) && shell::validDeliverable(kRipple2) &&
              shell::validDeliverable(kRipple3));

}  // namespace sinewarp
