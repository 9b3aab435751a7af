#include "effects/painterly/frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "effects/painterly/canvas.h"
#include "effects/painterly/hooks.h"
#include "effects/painterly/luma.h"
#include "effects/painterly/shade.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"

namespace painterly {

FrameQuantities frameQuantities(int32_t width, int32_t height, ParameterValues values, const ModeRecord& mode) {
  FrameQuantities q{};
  const float fw = static_cast<float>(width);
  q.extent = cloudExtent(width, height);
  q.frameScale = fw / 384.0f;
  q.dotSize = q.frameScale * (mode.dotMul * values[param::kDotScale] + mode.dotAdd);
  q.particleSpeed = q.frameScale * (mode.speedMul * values[param::kSpeed] + mode.speedAdd);
  const auto count = static_cast<int32_t>(static_cast<float>(mode.countMul) * values[param::kNumParticles] + 10.0f);
  q.particleCount = std::clamp(count, 1, kParticleCapacity);
  for (int a = 0; a < 3; ++a) {
    const double v = values[param::kAngleX + static_cast<uint32_t>(a)];
    q.angle[a] = static_cast<float>((v - 0.5) * 6.283185307179586);
  }
  const float middle = static_cast<float>(width >> 1);
  q.eyeCentre[0] = middle - (values[param::kCtrXLeftEye] - 0.5f) * (0.02f * fw);
  q.eyeCentre[1] = middle - (values[param::kCtrXRightEye] - 0.5f) * (0.02f * fw);
  q.feedbackAmount = static_cast<int32_t>(255.0f * values[param::kFeedback]);
  return q;
}

PaintSettings paintSettings(int32_t width, int32_t height, const FrameQuantities& q) {
  PaintSettings s{};
  s.width = width;
  s.height = height;
  s.cloudHalf = q.extent.cloudHalf;
  s.cloudEdge = 1.2f * static_cast<float>(std::max(width, height));
  s.dotSize = q.dotSize;
  s.eyeCentre[0] = q.eyeCentre[0];
  s.eyeCentre[1] = q.eyeCentre[1];
  s.sinX = std::sin(q.angle[0]);
  s.cosX = std::cos(q.angle[0]);
  s.sinY = std::sin(q.angle[1]);
  s.cosY = std::cos(q.angle[1]);
  s.sinZ = std::sin(q.angle[2]);
  s.cosZ = std::cos(q.angle[2]);
  return s;
}

namespace {

// Rows painted together: a texel row serves the rows of a band that use it.
inline constexpr int64_t kPaintBand = 16;

// Both canvases from the input eyes, the density maps cleared, then every
// dot over the band's rows: a pixel sees the dots in particle order.
void paintCanvases(PainterlyState& state, ParameterValues values, const shell::Eyes& eyes) {
  const CanvasCopy copy = canvasCopy(values[param::kInAmount], values[param::kInMul], values[param::kAlphaMode]);
  const int64_t w = state.width, h = state.height;
  const int32_t bpp = state.bytesPerPixel;
  uint8_t* const canvases[2] = {state.canvasEye1.get(), state.canvasEye2.get()};
  uint8_t* const densities[2] = {state.densityMapEye1.get(), state.densityMapEye2.get()};
  const int64_t bands = (h + kPaintBand - 1) / kPaintBand;
  const int64_t bandBytes = kPaintBand * (w * (2 * bpp + 10) + 64 * state.dotCount);
  platform::parallelFor(0, bands, bandBytes, [&](int64_t band) {
    const int64_t y0 = band * kPaintBand, y1 = std::min(h, y0 + kPaintBand);
    const std::size_t canvasBytes = static_cast<std::size_t>((y1 - y0) * w * 4);
    for (int e = 0; e < 2; ++e) {
      uint8_t* canvas = canvases[e] + y0 * w * 4;
      // Eyes that share their input (a Frames input, as it mostly is) share
      // their canvas's starting picture.
      if (e == 1 && eyes.input[1] == eyes.input[0]) {
        std::memcpy(canvas, canvases[0] + y0 * w * 4, canvasBytes);
      } else {
        for (int64_t y = y0; y < y1; ++y) {
          copyCanvasRow(copy, bpp, eyes.input[e] + y * w * bpp, canvas + (y - y0) * w * 4, w);
        }
      }
      std::memset(densities[e] + y0 * w, 0, static_cast<std::size_t>((y1 - y0) * w));
    }
    paintRows(state.dots.data(), state.dotCount, *state.brushTable, y0, y1, w, canvases, densities);
  });
}

ShadeSettings shadeSettings(ParameterValues values, const ModeRecord& mode, RandomDraw draw) {
  ShadeSettings s{};
  s.noiseAlphaMode = threeWaySetting(values[param::kNoiseAMode]);
  s.threshold1 = mode.densityThreshold1;
  s.substitute1 = mode.densitySubstitute1;
  s.threshold2 = mode.densityThreshold2;
  s.substitute2 = mode.densitySubstitute2;
  s.noiseLevel = static_cast<int32_t>(128.0f * values[param::kNoiseLevel]);
  // Every frame draws its offset, whether or not the grain is on.
  s.noiseOffset = draw() % static_cast<int32_t>(kNoiseSlack);
  return s;
}

// The dot pass, the shading and the input pass, row by row: each writes a
// result or output pixel only at its own position and reads the pixel there
// only after the pass before it wrote it; the samples come from the
// canvases and the input eyes, which nothing writes here.
void shadeAndResample(PainterlyState& state, ParameterValues values, const shell::Eyes& eyes,
                      const ShadeSettings& shading) {
  const int32_t w = state.width, h = state.height, bpp = state.bytesPerPixel;
  const LumaGeometry geometry =
      lumaGeometry(w, h, values[param::kCtrXLeftEye], values[param::kCtrXRightEye]);
  const LumaKeySettings dotKey = lumaKeySettings(values, param::kDotSrcZoom);
  const LumaKeySettings inputKey = lumaKeySettings(values, param::kInSrcZoom);
  const platform::SinCosEntry dotRotation = state.sinCosTable[dotKey.rotationIndex];
  const platform::SinCosEntry inputRotation = state.sinCosTable[inputKey.rotationIndex];
  uint8_t* results[2] = {state.resultEye1.get(), state.resultEye2.get()};
  const LumaImages dotImages{{state.canvasEye1.get(), state.canvasEye2.get()}, 4, {results[0], results[1]},
                             {eyes.input[0], eyes.input[1]}};
  const LumaImages inputImages{{eyes.input[0], eyes.input[1]}, bpp, {results[0], results[1]},
                               {eyes.input[0], eyes.input[1]}};
  const ShadeImages shadeImages{{state.densityMapEye1.get(), state.densityMapEye2.get()},
                                {results[0], results[1]},
                                {eyes.input[0], eyes.input[1]},
                                {eyes.output[0], eyes.output[1]},
                                state.noiseBuffer.get() + shading.noiseOffset};
  platform::parallelFor(0, h, int64_t{w} * (4 * bpp + 10) * 2, [&](int64_t y) {
    lumaKeyRow(LumaPass::Dot, dotKey, geometry, dotRotation, bpp, dotImages, y);
    shadePixels(shading, bpp, shadeImages, y * w, (y + 1) * w);
    lumaKeyRow(LumaPass::Input, inputKey, geometry, inputRotation, bpp, inputImages, y);
  });
}

}  // namespace

void runEffect(PainterlyState& state, ParameterValues values, const shell::Eyes& eyes, RandomDraw draw) {
  selectMode(state, values[param::kMode]);
  const ModeRecord& mode = *state.currentMode;
  const FrameQuantities q = frameQuantities(state.width, state.height, values, mode);

  Cloud& cloud = state.cloud;
  cloud.particleCount = q.particleCount;
  if (!cloud.particlesSeeded) {
    // Nothing moves in the frame that seeds.
    seedParticleCloud(cloud, q.extent, draw);
  } else {
    advanceParticleCloud(cloud, {q.extent.cloudHalf, q.frameScale, q.particleSpeed, mode.attractorCount});
  }

  // 24-bit frames are painted too: their canvases have 4-byte pixels as well.
  state.dotCount = projectDots(paintSettings(state.width, state.height, q), cloud.particles.data(),
                               cloud.particleCount, mode, state.dots.data());
  paintCanvases(state, values, eyes);

  shadeAndResample(state, values, eyes, shadeSettings(values, mode, draw));

  // A full amount mixes in the shaded eye whole, which the output eye already
  // is; a smaller one blends the result under it in place of mix and copy.
  if (q.feedbackAmount < 255) {
    const uint8_t* results[2] = {state.resultEye1.get(), state.resultEye2.get()};
    for (int e = 0; e < 2; ++e) {
      shell::doMixBlend(eyes.output[e], results[e], eyes.output[e], state.width, state.height, state.bytesPerPixel,
                        q.feedbackAmount);
    }
  }
}

int frameHook(const shell::FrameContext& frame) {
  runEffect(stateOf(frame), frame.valuesOf<param::kCount>(), frame.eyes);
  return 0;
}

}  // namespace painterly
