#include <array>
#include <cmath>
#include <utility>

#include "effects/echoloop/echo.h"
#include "effects/echoloop/identity.h"
#include "effects/echoloop/passes.h"
#include "platform/parallel.h"
#include "stereo/steps.h"

namespace echoloop {

int processFrame(shell::PlugObj& obj, stereo::MultiFrameSet* frames) {
  if (!shell::frameSetFitsInstance(obj, frames)) return -1;
  if (stereo::convertInputToEyes(obj, frames) != 0) return -1;

  std::array<float, param::kCount> values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = obj.param(i);
  const int32_t bpp = frames->inFrames[0]->bytesPerPixel;
  const FrameValues f = frameValues(values, bpp, obj.orientation);
  const std::optional<EchoCase> chosen = chooseCase(bpp, f.modeIndex, f.alphaLevel);
  if (!chosen) return -1;

  EchoLoopState& state = stateOf(obj);
  state.angle = f.angle;
  const float c = std::cos(f.angle), s = std::sin(f.angle);
  const int32_t wobble = nextWobble(state.wobbleState, f.wobbleSetting);

  const int32_t w = obj.frameWidth, h = obj.frameHeight;
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  shell::EffectFrames& previous = state.previousOutput;
  shell::EffectFrames& next = state.nextOutput;
  if (chosen->rule == Rule::None) {
    // The previous outputs hold the last frame a pass made, so they are shown
    // again (the output eyes may be the host's frame for this call only).
    const auto bytes = static_cast<std::size_t>(platform::byteCount(w, h, bpp));
    platform::parallelCopy(out.pEye1_FrameData, previous.first.get(), bytes);
    platform::parallelCopy(out.pEye2_FrameData, previous.second.get(), bytes);
    return stereo::convertEyesToOutput(obj, frames);
  }
  const auto sampling = [&](int eye) {
    return echoSampling(eyePlacement(values, eye, w, h, chosen->doubledCentreShift), w, h, c, s, wobble);
  };
  const std::array<EchoEye, 2> eyes = {
      EchoEye{previous.first.get(), in.pEye1_FrameData, out.pEye1_FrameData, next.first.get(), sampling(1)},
      EchoEye{previous.second.get(), in.pEye2_FrameData, out.pEye2_FrameData, next.second.get(), sampling(2)}};
  if (chosen->rule == Rule::Blend) {
    blendEcho(eyes, w, h, f.blendWeight, chosen->alphaThroughRule);
  } else {
    addSubEcho(eyes, w, h, f.addWeight, f.subWeight, bpp, chosen->alphaThroughRule);
  }
  std::swap(previous.first, next.first);
  std::swap(previous.second, next.second);
  return stereo::convertEyesToOutput(obj, frames);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kEchoLoop1));

}  // namespace echoloop
