#include <array>

#include "effects/lumakey/identity.h"
#include "stereo/steps.h"

namespace lumakey {

int processFrame(shell::PlugObj& obj) {
  if (stereo::convertInputToEyes(obj, obj.fMulti) != 0) return -1;
  LumaKeyState& state = stateOf(obj);
  // The zoom images hold the instance's pixel size.
  if (obj.fMulti->inFrames[0]->bytesPerPixel != state.bytesPerPixel) return -1;
  std::array<float, param::kCount> values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = obj.param(i);
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  runLumaKey(state, values, {{in.pEye1_FrameData, in.pEye2_FrameData}, {out.pEye1_FrameData, out.pEye2_FrameData}},
             obj.frameWidth, obj.frameHeight);
  return stereo::convertEyesToOutput(obj, obj.fMulti);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kGlowPull1));

}  // namespace lumakey
