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
  wavePhase += static_cast<int32_t>((stepAuto - 0.5f) * 8192.0f);
  if (wavePhase >= kSinCosEntries) wavePhase -= kSinCosEntries;
  if (wavePhase < 0) wavePhase += kSinCosEntries;
  p0 += wavePhase;
  if (p0 >= kSinCosEntries) p0 -= kSinCosEntries;
  return p0;
}

// An absolute centre column, (v - 0.5) x k + W / 2 with k = W x columnsPer1920 / 1920,
// in double and then rounded to single precision.
float eyeCentre(float v, int32_t width, double columnsPer1920) {
  const double w = width;
  const double k = w * columnsPer1920 / 1920;
  return static_cast<float>((static_cast<double>(v) - 0.5) * k + w * 0.5);
}

template <Variant V>
void buildMapRow(const WaveSettings& s, const SinCosEntry* table, int32_t y, WarpPoint* row1, WarpPoint* row2) {
  const int32_t w = s.width, h = s.height, halfW = w >> 1, halfH = h >> 1;
  const float yr = static_cast<float>(y - halfH) * s.zd;
  const float yr2 = yr * yr;
  const int32_t amplitude = rowAmplitude(s, table, y);
  uint32_t u = rowStartPhase(s, y);
  for (int32_t x = 0; x < w; ++x) {
    const int32_t q = table[u].sinValue;
    const int32_t sy = wrapInto(int64_t{y} + waveOffset(q, amplitude), h);
    const float ys = static_cast<float>(sy - halfH) * s.zs;
    if constexpr (V == Variant::TwoAxis) {
      const int32_t sx = wrapInto(int64_t{x} + waveOffset(q, s.amplitudeX), w);
      const float xs = static_cast<float>(sx - halfW) * s.zs;
      const float my = twoAxisMapY(sy, ys, yr, yr2, s.zf);
      row1[x] = {twoAxisMapX(x, xs, s.centre1, s.zf), my};
      row2[x] = {twoAxisMapX(x, xs, s.centre2, s.zf), my};
    } else {
      const float xs = static_cast<float>(x - halfW) * s.zs;
      const float my = diagonalMapY(sy, ys, yr, yr2, s.zf);
      row1[x] = {diagonalMapX(x, xs, s.centre1, s.zf), my};
      row2[x] = {diagonalMapX(x, xs, s.centre2, s.zf), my};
    }
    u = (u + static_cast<uint32_t>(s.columnStep)) & kPhaseMask;
  }
}

template <Variant V>
void buildMaps(const WaveSettings& s, const SinCosEntry* table, WarpPoint* mapEye1, WarpPoint* mapEye2) {
  const int64_t w = s.width;
  platform::parallelFor(0, s.height, [&](int64_t y) {
    buildMapRow<V>(s, table, static_cast<int32_t>(y), mapEye1 + y * w, mapEye2 + y * w);
  });
}

enum class AlphaRule { None, Copied, Fed, Opaque };

template <int Bpp, AlphaRule Alpha>
void remapEyeRow(int64_t y, int32_t width, int32_t height, Feeds f, const RemapEye& eye) {
  const int64_t first = y * width;
  for (int64_t i = first; i < first + width; ++i) {
    const WarpPoint p = eye.map[i];
    const int64_t r = sourceRow(p.y, height);
    const int64_t c = sourceColumn(p.x, width);
    const uint8_t* s = eye.source + (r * width + c) * Bpp;
    const uint8_t* q = eye.previous + i * Bpp;
    uint8_t* d = eye.destination + i * Bpp;
    d[0] = feedByte(q[0], s[0], f.blue);
    d[1] = feedByte(q[1], s[1], f.green);
    d[2] = feedByte(q[2], s[2], f.red);
    if constexpr (Alpha == AlphaRule::Copied) d[3] = s[3];
    if constexpr (Alpha == AlphaRule::Fed) d[3] = feedByte(q[3], s[3], f.alpha);
    if constexpr (Alpha == AlphaRule::Opaque) d[3] = 255;
  }
}

template <int Bpp, AlphaRule Alpha>
void remapRows(int32_t width, int32_t height, Feeds feeds, const RemapEye& eye1, const RemapEye& eye2) {
  platform::parallelFor(0, height, [&](int64_t y) {
    remapEyeRow<Bpp, Alpha>(y, width, height, feeds, eye1);
    remapEyeRow<Bpp, Alpha>(y, width, height, feeds, eye2);
  });
}

}  // namespace

float depthScale(int32_t width, int32_t height) {
  const float perRow = (static_cast<float>(width) + static_cast<float>(height)) / 672.0f;
  return static_cast<float>(static_cast<double>(perRow) / 3085.714285714286) * 512.0f;
}

WaveSettings frameSettings(Variant variant, ParameterValues v, int32_t width, int32_t height,
                           int32_t bytesPerPixel, int32_t& wavePhase) {
  WaveSettings s{};
  s.variant = variant;
  s.width = width;
  s.height = height;
  s.bytesPerPixel = bytesPerPixel;
  const float scale = depthScale(width, height);
  const float sourceDepth = (v[param::kSourceZMod] - 0.5f) * scale;
  const float xtra = 2560.0f * v[param::kXtraZMod] + 0.1f;
  s.zd = (v[param::kDestZMod] - 0.5f) * scale;

  if (variant == Variant::TwoAxis) {
    s.startPhase = advancePhase(v[param::kSineStart], v[param::kStepAuto], wavePhase);
    const int32_t step = scaled(512.0f, v[param::kSineStep]);
    s.columnStep = step + 1;
    s.rowStep = 2 * (step + 1);
    s.amplitudeX = scaled(128.0f, v[param::kSineStrengthX]);
    s.amplitudeY = scaled(128.0f, v[param::kTwoAxisStrengthY]);
    s.centre1 = eyeCentre(v[param::kCtrXLeftEye], width, 10.0);
    s.centre2 = eyeCentre(v[param::kCtrXRightEye], width, 10.0);
    s.zs = sourceDepth / xtra;
    s.zf = (v[param::kDiffZMod] - 0.5f) * scale;
  } else {
    s.startPhase = advancePhase(v[param::kSineStart], v[param::kStepYAuto], wavePhase);
    s.rowStep = scaled(512.0f, v[param::kVertStepY]) + 1;
    s.columnStep = scaled(512.0f, v[param::kHorizStepY]) + 1;
    s.amplitudeY = scaled(128.0f, v[param::kSineStrengthY]);
    const double columnsPer1920 = variant == Variant::Envelope ? 16.0 : 10.0;
    s.centre1 = eyeCentre(v[param::kCtrXLeftEye], width, columnsPer1920);
    s.centre2 = eyeCentre(v[param::kCtrXRightEye], width, columnsPer1920);
    s.zs = sourceDepth * (1.0f / xtra);
    s.zf = scale * (v[param::kDiffZMod] - 0.5f);
  }

  s.feeds = {scaled(255.0f, v[param::kFeedBlue]), scaled(255.0f, v[param::kFeedGreen]),
             scaled(255.0f, v[param::kFeedRed]), scaled(255.0f, v[param::kFeedAlpha])};
  s.alphaMode = scaled(2.0f, v[param::kAlphaMode]);
  s.feedbackAmount = (s.feeds.blue + s.feeds.green + s.feeds.red + s.feeds.alpha) >> 2;
  s.mixAmount = shell::fxAmountWeight(v[param::kFxAmount]);
  return s;
}

void buildSinCosTable(SinCosEntry* table) {
  platform::parallelFor(0, kSinCosEntries, [&](int64_t i) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / 65536.0;
    table[i] = {static_cast<int32_t>(std::sin(angle) * 65536.0), static_cast<int32_t>(std::cos(angle) * 65536.0)};
  });
}

void buildWarpMaps(const WaveSettings& s, const SinCosEntry* table, WarpPoint* mapEye1, WarpPoint* mapEye2) {
  if (s.width <= 0 || s.height <= 0) return;
  switch (s.variant) {
    case Variant::TwoAxis:
      return buildMaps<Variant::TwoAxis>(s, table, mapEye1, mapEye2);
    case Variant::Diagonal:
      return buildMaps<Variant::Diagonal>(s, table, mapEye1, mapEye2);
    case Variant::Envelope:
      return buildMaps<Variant::Envelope>(s, table, mapEye1, mapEye2);
  }
}

void remapWithFeed(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t alphaMode, Feeds feeds,
                   const RemapEye& eye1, const RemapEye& eye2) {
  if (width <= 0 || height <= 0) return;
  if (bytesPerPixel == 3) return remapRows<3, AlphaRule::None>(width, height, feeds, eye1, eye2);
  if (bytesPerPixel != 4) return;
  if (alphaMode == 0) return remapRows<4, AlphaRule::Copied>(width, height, feeds, eye1, eye2);
  if (alphaMode == 1) return remapRows<4, AlphaRule::Fed>(width, height, feeds, eye1, eye2);
  remapRows<4, AlphaRule::Opaque>(width, height, feeds, eye1, eye2);
}

}  // namespace sinewarp
