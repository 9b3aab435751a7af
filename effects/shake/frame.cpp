/*
 * Runs one camera-shake frame. moveOneFrame computes the eye shifts and channel steps, draws the
 * shake, advances the rotation, sideways and up-down channels in that order, draws the jitter, and
 * builds the map and warp settings. runEffect warps both eyes from their inputs and previous
 * outputs into the outputs and the next buffers. It then swaps each previous and next pair, so
 * this frame's result feeds the following one. frameHook is the shell's entry and always answers
 * 0.
 */
#include "effects/shake/frame.h"

#include <array>
#include <utility>

#include "effects/shake/hooks.h"

namespace shake {

FrameMotion moveOneFrame(MotionChannels& channels, ParameterValues v, int32_t width, int32_t height,
                         int32_t bytesPerPixel, const RandomDraw& draw) {
  FrameMotion f{};
  f.shift1 = eyeShift(width, v[param::kCtrXLeftEye]);
  f.shift2 = eyeShift(width, v[param::kCtrXRightEye]);
  const ChannelSteps steps = channelSteps(v);
  // The draw order is fixed (shake, then each channel whose countdown runs out, then the jitter),
  // so a scripted source sees its numbers in that sequence.
  const ShakeValues shake = drawShakeValues(v, draw);
  const float jump = v[param::kJumpAmount];
  advanceMotionChannel(channels.rotation, steps, jump, draw);
  advanceMotionChannel(channels.sideways, steps, jump, draw);
  advanceMotionChannel(channels.upDown, steps, jump, draw);
  const Jitter jitter = drawJitter(v, width, height, draw);
  f.map = shakeMap(shake, channels, jitter, width, height);
  f.warp.bytesPerPixel = bytesPerPixel;
  // Feedback Blur 0.5 gives trunc(127.5) = 127.
  f.warp.blur = static_cast<int32_t>(255.0f * v[param::kFeedbackBlur]);
  // With 3-byte pixels alpha is off whatever "Process Alpha" says.
  f.warp.alphaOn = bytesPerPixel == 4 ? static_cast<int32_t>(255.0f * v[param::kProcessAlpha]) : 0;
  return f;
}

void runEffect(ShakeState& state, ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height,
               int32_t bytesPerPixel, const RandomDraw& draw) {
  const FrameMotion f = moveOneFrame(state.channels, v, width, height, bytesPerPixel, draw);
  shell::EffectFrames& previous = state.previousOutput;
  shell::EffectFrames& next = state.nextOutput;
  const std::array<WarpEye, 2> warpEyes = {
      WarpEye{eyes.input[0], previous.first.get(), eyes.output[0], next.first.get(), f.shift1},
      WarpEye{eyes.input[1], previous.second.get(), eyes.output[1], next.second.get(), f.shift2}};
  shakenWarp(warpEyes, width, height, f.map, f.warp);
  // Swapping the handles instead of copying makes this frame's outputs the previous ones next
  // frame, and the old previous buffers become the next targets.
  std::swap(previous.first, next.first);
  std::swap(previous.second, next.second);
}

int frameHook(const shell::FrameContext& frame) {
  runEffect(stateOf(frame), frame.valuesOf<param::kCount>(), frame.eyes, frame.width, frame.height, frame.bytesPerPixel,
            RandomDraw{});
  return 0;
}

}  // namespace shake
