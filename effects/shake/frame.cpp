#include <array>

#include "effects/shake/identity.h"
#include "stereo/steps.h"

namespace shake {

int processFrame(shell::PlugObj& obj, stereo::MultiFrameSet* frames) {
  if (!shell::frameSetFitsInstance(obj, frames)) return -1;
  if (stereo::convertInputToEyes(obj, frames) != 0) return -1;
  std::array<float, param::kCount> values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = obj.param(i);
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  const ShakeEyes eyes{{in.pEye1_FrameData, in.pEye2_FrameData}, {out.pEye1_FrameData, out.pEye2_FrameData}};
  if (runShake(stateOf(obj), values, eyes, obj.frameWidth, obj.frameHeight, frames->inFrames[0]->bytesPerPixel,
               RandomDraw{}) != 0) {
    return -1;
  }
  return stereo::convertEyesToOutput(obj, frames);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kJitter1));

}  // namespace shake
