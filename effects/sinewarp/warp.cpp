/*
 * Turns one frame's parameter values into WaveSettings. It advances the instance's persistent wave
 * phase, places the two eye centres, and scales the depth factors by frame size. It also picks the
 * variant's wave steps and amplitudes and derives the feed and mix weights. frameSettings changes
 * wavePhase, so it must run exactly once per frame or the wave speeds up.
 */
#include "effects/sinewarp/warp.h"

#include <numbers>

#include "platform/parallel.h"
#include "shell/eye_mix.h"

namespace sinewarp {
namespace {

// trunc(c x v), the product in single precision.
int32_t scaled(float constant, float value) { return static_cast<int32_t>(constant * value); }

// Advances the wave phase and answers the frame's start phase. "Step Auto" at
// exactly one half holds the phase at 0.
int32_t advancePhase(float sineStart, float stepAuto, int32_t& wavePhase) {
  int32_t p0 = scaled(65535.0f, sineStart);
  if (stepAuto == 0.5f) {
    wavePhase = 0;
    return p0;
  }
  // This gives a per-frame step of -4096 .. 4096, for example 2048 at 0.75. A single add or
  // subtract then keeps the phase in range.
  wavePhase += static_cast<int32_t>((stepAuto - 0.5f) * 8192.0f);
  if (wavePhase >= kSinCosEntries) wavePhase -= kSinCosEntries;
  if (wavePhase < 0) wavePhase += kSinCosEntries;
  p0 += wavePhase;
  // Both terms lie below kSinCosEntries, so one subtraction wraps the sum.
  if (p0 >= kSinCosEntries) p0 -= kSinCosEntries;
  return p0;
}

// An absolute centre column, (v - 0.5) x k + W / 2 with k = W x columnsPer1920 / 1920,
// in double and then rounded to single precision.
float eyeCentre(float v, int32_t width, double columnsPer1920) {
  const double w = width;
  // For example, at width 1920 and 10 columns per 1920, k is 10, and v = 0.6 gives 0.1 x 10 + 960
  // = 961.
  const double k = w * columnsPer1920 / 1920;
  return static_cast<float>((static_cast<double>(v) - 0.5) * k + w * 0.5);
}

}  // namespace

float depthScale(int32_t width, int32_t height) {
  const float perRow = (static_cast<float>(width) + static_cast<float>(height)) / 672.0f;
  // For example, 1920 x 1080 gives 3000 / 672 / 3085.714 x 512 ≈ 0.7407, which is 3000 / 4050.
  return static_cast<float>(static_cast<double>(perRow) / 3085.714285714286) * 512.0f;
}

WaveSettings frameSettings(Variant variant, ParameterValues v, int32_t width, int32_t height,
                           int32_t bytesPerPixel, int32_t& wavePhase) {
  WaveSettings s{};
  s.variant = variant;
  s.width = width;
  s.height = height;
  s.bytesPerPixel = bytesPerPixel;
  const bool twoAxis = variant == Variant::TwoAxis;
  // TwoAxis keeps its auto step in a different slot than the other two variants.
  s.startPhase = advancePhase(v[param::kSineStart], v[twoAxis ? param::kStepAuto : param::kStepYAuto], wavePhase);
  const double columnsPer1920 = variant == Variant::Envelope ? 16.0 : 10.0;
  s.centre1 = eyeCentre(v[param::kCtrXLeftEye], width, columnsPer1920);
  s.centre2 = eyeCentre(v[param::kCtrXRightEye], width, columnsPer1920);

  const float scale = depthScale(width, height);
  const float sourceDepth = (v[param::kSourceZMod] - 0.5f) * scale;
  // xtra is at least 0.1, so the zs quotient stays finite.
  const float xtra = 2560.0f * v[param::kXtraZMod] + 0.1f;
  s.zd = (v[param::kDestZMod] - 0.5f) * scale;
  s.zf = (v[param::kDiffZMod] - 0.5f) * scale;

  if (twoAxis) {
    // The step runs 1 .. 513, and rows advance twice as fast as columns.
    const int32_t step = scaled(512.0f, v[param::kSineStep]) + 1;
    s.columnStep = step;
    s.rowStep = 2 * step;
    s.amplitudeX = scaled(128.0f, v[param::kSineStrengthX]);
    s.amplitudeY = scaled(128.0f, v[param::kTwoAxisStrengthY]);
    s.zs = sourceDepth / xtra;
  } else {
    s.rowStep = scaled(512.0f, v[param::kVertStepY]) + 1;
    s.columnStep = scaled(512.0f, v[param::kHorizStepY]) + 1;
    s.amplitudeY = scaled(128.0f, v[param::kSineStrengthY]);
    // This multiplies by the reciprocal where TwoAxis divides; the results may round differently,
    // so keep each form.
    s.zs = sourceDepth * (1.0f / xtra);
  }

  s.feeds = {scaled(255.0f, v[param::kFeedBlue]), scaled(255.0f, v[param::kFeedGreen]),
             scaled(255.0f, v[param::kFeedRed]), scaled(255.0f, v[param::kFeedAlpha])};
  s.alphaMode = scaled(2.0f, v[param::kAlphaMode]);
  // This is the mean of the four feeds: for example, 255, 255, 255 and 0 give 765 >> 2 = 191.
  s.feedbackAmount = (s.feeds.blue + s.feeds.green + s.feeds.red + s.feeds.alpha) >> 2;
  s.mixAmount = shell::fxAmountWeight(v[param::kFxAmount]);
  return s;
}

}  // namespace sinewarp
