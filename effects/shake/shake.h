#pragma once
// The camera shake's frame values: the random shake of a frame, the three
// motion channels that wander between frames, and the affine map that turns
// them into a view of the input whose corners never leave the frame.

#include <cstdint>
#include <span>

#include "platform/random.h"

namespace shake {

namespace param {
inline constexpr uint32_t kShakeAmount = 0;
inline constexpr uint32_t kJumpAmount = 1;
inline constexpr uint32_t kTimeStep = 2;
inline constexpr uint32_t kIntervalMin = 3;
inline constexpr uint32_t kIntervalMax = 4;
inline constexpr uint32_t kEye1Rotation = 5;
inline constexpr uint32_t kEye1Sideways = 7;
inline constexpr uint32_t kEye1UpDown = 9;
inline constexpr uint32_t kFeedbackBlur = 11;
inline constexpr uint32_t kProcessAlpha = 12;
inline constexpr uint32_t kCtrXLeftEye = 15;
inline constexpr uint32_t kCtrXRightEye = 16;
inline constexpr uint32_t kCount = 19;
}  // namespace param

// The clamped values of one frame.
using ParameterValues = std::span<const float, param::kCount>;

// The library's generator, or one a test scripts or counts.
using RandomDraw = platform::RandomDraw;

// One draw as a fraction: n / 32767 for n from 0 to 32767.
inline float drawFraction(const RandomDraw& draw) { return static_cast<float>(draw() / 32767.0); }

// One wandering channel; position 0.5 is the rest position.
struct MotionChannel {
  float direction;  // +1 or -1
  float countdown;  // what is left of the current interval
  float position;   // 0 .. 1
  float speed;      // position change per frame, 0 or more
};

inline constexpr MotionChannel kRestingChannel{1.0f, 0.0f, 0.0f, 0.0f};

struct MotionChannels {
  MotionChannel rotation;
  MotionChannel sideways;
  MotionChannel upDown;
};

// The frame's shake, from its first draw.
struct ShakeValues {
  float e;  // 0.2 x "Shake Amount" x r
  float d;  // 0.5 - e
  float zoom;  // 1 - e
  float rotationAmplitude;
  float sidewaysAmplitude;
  float upDownAmplitude;
};

ShakeValues drawShakeValues(ParameterValues v, const RandomDraw& draw);

// How the channels move in this frame.
struct ChannelSteps {
  float step;      // taken off a countdown per frame, above 0
  float shortest;  // interval bounds
  float longest;   // at least 0.001 and at least the shortest
};

ChannelSteps channelSteps(ParameterValues v);

// One frame of a channel: it drifts by its speed, and when its countdown
// passes below 0 it jumps toward 0.5, draws a new interval, maybe reverses
// and draws a new speed (four draws). It leaves with its position in [0, 1].
void advanceMotionChannel(MotionChannel& channel, const ChannelSteps& steps, float jumpAmount,
                          const RandomDraw& draw);

// The whole pixels eye 1 or 2 is shifted by: trunc(w x 96 / 1920 x ("CtrX" - 0.5)).
int32_t eyeShift(int32_t width, float ctrX);

// The jitter of the view rectangle, in whole pixels, 0 or more.
struct Jitter {
  int32_t x;
  int32_t y;
};

// Draws the horizontal and then the vertical jitter.
Jitter drawJitter(ParameterValues v, int32_t width, int32_t height, const RandomDraw& draw);

// The largest factor, at most 1, that brings corner (px, py) moved toward the
// frame centre (hx, hy) = (w / 2, h / 2) inside the frame 0 .. w, 0 .. h.
float fitCornerScale(float w, float h, float px, float py, float hx, float hy);

// Where output pixel (x, y) reads: the 16.16 position (startU + x dux + y duy,
// startV + x dvx + y dvy), whose integer parts are taken modulo w and h. The
// starts carry 12 w and 12 h so that no position in the frame is below 0.
// Held in 64 bits: up to 5041 pixels a side every sum fits 32 unsigned bits,
// where these are the same numbers; beyond, the geometry stays the same.
struct ShakeMap {
  int64_t dux;
  int64_t dvx;
  int64_t duy;
  int64_t dvy;
  int64_t startU;
  int64_t startV;
};

// The view after the channels have moved: turned by their rotation, centred
// where the other two put it, zoomed in by the shake, moved by the jitter and
// fitted inside the frame.
ShakeMap shakeMap(const ShakeValues& shake, const MotionChannels& channels, Jitter jitter, int32_t width,
                  int32_t height);

}  // namespace shake
