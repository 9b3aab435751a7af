#include <array>

#include "effects/timescratch/effect.h"
#include "effects/timescratch/hooks.h"
#include "effects/timescratch/identity.h"
#include "stereo/steps.h"

namespace timescratch {
namespace {

template <class V>
int processFrame(shell::PlugObj& obj) {
  if (stereo::convertInputToEyes(obj, obj.fMulti) != 0) return -1;
  std::array<float, V::kCount> values{};
  for (uint32_t i = 0; i < V::kCount; ++i) values[i] = obj.param(i);
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  const EyeBuffers eyes{in.pEye1_FrameData, in.pEye2_FrameData, out.pEye1_FrameData, out.pEye2_FrameData};
  if (runEffect<V>(stateOf(obj), std::span<const float, V::kCount>(values), obj.fMulti->inFrames[0]->bytesPerPixel,
                   eyes) != 0) {
    return -1;
  }
  return stereo::convertEyesToOutput(obj, obj.fMulti);
}

}  // namespace

int processFrameVariation1(shell::PlugObj& obj) { return processFrame<Variation1>(obj); }
int processFrameVariation2(shell::PlugObj& obj) { return processFrame<Variation2>(obj); }

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kScratch1) && shell::validDeliverable(kScratch2));

}  // namespace timescratch
