#include "effects/sinewarp/effect.h"
#include "shell/eye_mix.h"

namespace sinewarp {

void runEffectStraight(SineWarpState& state, ParameterValues values, int32_t bytesPerPixel,
                       const EyeBuffers& eyes) {
  const int32_t w = state.width, h = state.height;
  const WaveSettings s = frameSettings(state.variant, values, w, h, bytesPerPixel, state.wavePhase);
  buildWarpMaps(s, state.sinCosTable, state.warpMapEye1, state.warpMapEye2);
  remapWithFeed(w, h, bytesPerPixel, s.alphaMode, s.feeds,
                {eyes.in1, state.feedbackEye1, state.workEye1, state.warpMapEye1},
                {eyes.in2, state.feedbackEye2, state.workEye2, state.warpMapEye2});
  // The feedback image is also the second source: the copy of the work image
  // replaces it first, so the work image is composited with itself.
  shell::compositeFrames(state.feedbackEye1, state.workEye1, state.feedbackEye1, w, h, bytesPerPixel,
                         s.feedbackAmount, platform::AlphaType::ATop);
  shell::compositeFrames(state.feedbackEye2, state.workEye2, state.feedbackEye2, w, h, bytesPerPixel,
                         s.feedbackAmount, platform::AlphaType::ATop);
  shell::mixFxAmount(eyes.out1, eyes.in1, state.feedbackEye1, w, h, bytesPerPixel, s.mixAmount);
  shell::mixFxAmount(eyes.out2, eyes.in2, state.feedbackEye2, w, h, bytesPerPixel, s.mixAmount);
}

}  // namespace sinewarp
