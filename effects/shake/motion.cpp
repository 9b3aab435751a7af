/*
 * Computes the camera shake's frame values from the clamped parameters and the draw. It produces
 * the frame's shake from one draw, the channels' step and interval bounds, one frame of a motion
 * channel, an eye's shift, and the jitter from two draws. Channels keep their state between calls
 * and draw only when their countdown falls below 0.
 */
#include "effects/shake/shake.h"

namespace shake {

ShakeValues drawShakeValues(ParameterValues v, const RandomDraw& draw) {
  const float r = drawFraction(draw);
  ShakeValues s{};
  // "Shake Amount" 0.15 and r = 1 give e = 0.03, d = 0.47 and zoom 0.97.
  s.e = 0.2f * v[param::kShakeAmount] * r;
  s.d = 0.5f - s.e;
  s.zoom = 1.0f - s.e;
  s.rotationAmplitude = 0.8f * s.d * s.d * v[param::kEye1Rotation];
  s.sidewaysAmplitude = s.d * v[param::kEye1Sideways];
  s.upDownAmplitude = 2.0f * s.d * s.d * v[param::kEye1UpDown];
  return s;
}

ChannelSteps channelSteps(ParameterValues v) {
  ChannelSteps s{};
  s.step = 3.0f * v[param::kTimeStep];
  // !(step > 0) also sends NaN to the minimum, so every countdown keeps shrinking.
  if (!(s.step > 0.0f)) s.step = 0.0001f;
  s.shortest = 20.0f * v[param::kIntervalMin];
  s.longest = 20.0f * v[param::kIntervalMax];
  if (s.longest < 0.001f) s.longest = 0.001f;
  // Interval Min 0.3 and Max 0.2 give shortest 6 and longest 4, raised to 6.
  if (s.shortest > s.longest) s.longest = s.shortest;
  return s;
}

void advanceMotionChannel(MotionChannel& c, const ChannelSteps& steps, float jumpAmount, const RandomDraw& draw) {
  c.position = c.position + c.direction * c.speed;
  c.countdown = c.countdown - steps.step;
  if (c.countdown < 0.0f) {
    const float r1 = drawFraction(draw);
    // Position 0.9, jump 0.2 and r1 = 1 give 0.5 + 0.4 - 0.16 = 0.74. With a jump above 0.5 the
    // channel can cross to the other side of 0.5.
    c.position = 0.5f + (c.position - 0.5f) - (c.position - 0.5f) * 2.0f * jumpAmount * r1;
    const float r2 = drawFraction(draw);
    c.countdown = steps.shortest + (steps.longest - steps.shortest) * r2;
    const float r3 = drawFraction(draw);
    if (r3 > 0.3f) c.direction = -c.direction;
    // Step 0.45, countdown 9 and r4 = 1 give a speed of 0.5 x 0.05 = 0.025.
    const float r4 = drawFraction(draw);
    // An interval drawn as 0 would divide by it, and a NaN speed would pass
    // every bound from then on: such a channel stands still instead.
    c.speed = c.countdown > 0.0f ? r4 * (steps.step / c.countdown) * 0.5f : 0.0f;
  }
  // These bounds run after both drift and jump, bouncing the direction at each edge.
  if (c.position > 1.0f) {
    c.position = 1.0f;
    c.direction = -1.0f;
  }
  if (c.position < 0.0f) {
    c.position = 0.0f;
    c.direction = 1.0f;
  }
}

int32_t eyeShift(int32_t width, float ctrX) {
  // At 1280 wide k is 64, so a CtrX of 0.3 gives trunc(-12.8) = -12.
  const float k = static_cast<float>(width) * 96.0f / 1920.0f;
  return static_cast<int32_t>(k * (ctrX - 0.5f));
}

Jitter drawJitter(ParameterValues v, int32_t width, int32_t height, const RandomDraw& draw) {
  const float amount = v[param::kShakeAmount];
  const float rA = drawFraction(draw);
  const float rB = drawFraction(draw);
  // A width of 1920, amount 0.15 and rA = 1 give trunc(3.456) = 3 pixels.
  return {static_cast<int32_t>(static_cast<float>(width) * 0.2f * amount * 0.4f * amount * rA),
          static_cast<int32_t>(static_cast<float>(height) * 0.2f * amount * 0.4f * amount * rB)};
}

}  // namespace shake
