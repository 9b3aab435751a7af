/*
 * Runs one echo-loop frame on both eyes. It derives the settings and the chosen pass from the
 * parameters, then advances the stored angle and wobble. Next it either shows the previous outputs
 * again or runs the blend or add/sub pass. A pass reads each eye's previous output and input and
 * writes the output and the next buffer. Swapping next with previous afterwards makes this frame's
 * result the source of the following frame.
 */
#include "effects/echoloop/frame.h"

#include <array>
#include <cmath>
#include <utility>

#include "effects/echoloop/echo.h"
#include "effects/echoloop/hooks.h"
#include "effects/echoloop/passes.h"
#include "platform/parallel.h"

namespace echoloop {

void runEffect(const shell::FrameContext& frame) {
  const ParameterValues values = frame.valuesOf<param::kCount>();
  const int32_t bpp = frame.bytesPerPixel;
  const EchoSettings f = echoSettings(values, bpp, frame.orientation);
  const EchoCase chosen = chooseCase(bpp, f.modeIndex, f.alphaLevel);

  EchoLoopState& state = stateOf(frame);
  state.angle = f.angle;
  const float c = std::cos(f.angle), s = std::sin(f.angle);
  // The wobble advances before the early return, so frames that run no pass still flip it between
  // the setting and 0.
  const int32_t wobble = nextWobble(state.wobbleState, f.wobbleSetting);

  const int32_t w = frame.width, h = frame.height;
  const shell::Eyes& eyes = frame.eyes;
  shell::EffectFrames& previous = state.previousOutput;
  shell::EffectFrames& next = state.nextOutput;
  if (chosen.rule == Rule::None) {
    // The previous outputs hold the last frame a pass made, so they are shown
    // again (the output eyes may be the host's frame for this call only).
    const auto bytes = static_cast<std::size_t>(platform::byteCount(w, h, bpp));
    // The outputs are copied from the previous buffers, which are left as they are, so a later
    // pass still samples the last frame a pass made.
    platform::parallelCopy(eyes.output[0], previous.first.get(), bytes);
    platform::parallelCopy(eyes.output[1], previous.second.get(), bytes);
    return;
  }
  const auto sampling = [&](int eye) {
    return echoSampling(eyePlacement(values, eye, w, h, chosen.doubledCentreShift), w, h, c, s, wobble);
  };
  // Eye 1 takes input and output 0 with its placement from the left-eye parameters; eye 2 takes
  // slot 1 with the right-eye ones.
  const std::array<EchoEye, 2> echoEyes = {
      EchoEye{previous.first.get(), eyes.input[0], eyes.output[0], next.first.get(), sampling(1)},
      EchoEye{previous.second.get(), eyes.input[1], eyes.output[1], next.second.get(), sampling(2)}};
  if (chosen.rule == Rule::Blend) {
    blendEcho(echoEyes, w, h, f.blendWeight, chosen.alphaThroughRule);
  } else {
    addSubEcho(echoEyes, w, h, f.addWeight, f.subWeight, bpp, chosen.alphaThroughRule);
  }
  // The passes wrote into the next buffers. Swapping the buffers, not copying them, makes those
  // the previous outputs the next frame samples.
  std::swap(previous.first, next.first);
  std::swap(previous.second, next.second);
}

int frameHook(const shell::FrameContext& frame) {
  runEffect(frame);
  // The frame always reports 0.
  return 0;
}

}  // namespace echoloop
