#include "effects/bubbles/frame.h"

#include <algorithm>

#include "effects/bubbles/hooks.h"
#include "effects/bubbles/identity.h"
#include "effects/bubbles/resample.h"
#include "platform/parallel.h"
#include "stereo/steps.h"

namespace bubbles {
namespace {

// Rows of one eye worked together: their map rows stay in the cache from
// the reset through the lenses to the resample.
inline constexpr int64_t kBand = 16;

void resetRows(WarpPoint* map, int64_t width, int64_t y0, int64_t y1) {
  for (int64_t y = y0; y < y1; ++y) {
    WarpPoint* row = map + y * width;
    const auto fy = static_cast<float>(y);
    for (int64_t x = 0; x < width; ++x) row[x] = {static_cast<float>(x), fy};
  }
}

bool recordFits(const stereo::MultiFrame* record, int32_t width, int32_t height, int32_t bytesPerPixel) {
  if (record == nullptr || record->pEye1_FrameData == nullptr) return true;  // left to the frame check
  const bool eye2 = record->pEye2_FrameData == nullptr ||
                    (record->eye2Width == width && record->eye2Height == height);
  return record->bytesPerPixel == bytesPerPixel && record->eye1Width == width && record->eye1Height == height &&
         eye2;
}

}  // namespace

bool fitsInstance(const BubblesState& state, const stereo::MultiFrameSet& frames) {
  const stereo::MultiFrame* in = frames.inCount > 0 ? frames.inFrames[0] : nullptr;
  const stereo::MultiFrame* out = frames.outCount > 0 ? frames.outFrames[0] : nullptr;
  return recordFits(in, state.width, state.height, state.bytesPerPixel) &&
         recordFits(out, state.width, state.height, state.bytesPerPixel);
}

void runEffect(BubblesState& state, ParameterValues values, const EyeBuffers& eyes, RandomDraw draw) {
  const int32_t w = state.width, h = state.height;
  const FrameQuantities q = frameQuantities(w, h);
  state.rotationAngleX = rotationAngle(values[param::kAngleX]);
  state.rotationAngleY = rotationAngle(values[param::kAngleX + 1]);
  state.rotationAngleZ = rotationAngle(values[param::kAngleX + 2]);

  Cloud& cloud = state.cloud;
  const bool draws = values[param::kDrawSwitch] > 0.2f;
  if (!draws) cloud.bubblesSeeded = false;  // the next drawing frame seeds anew
  cloud.lensesInUse = lensBudget(w, values[param::kDotScale], values[param::kNumLenses], cloud.maxLenses);
  const LensSettings settings = lensSettings(w, h, q, values);
  state.lensCount = 0;
  if (draws) {
    if (!cloud.bubblesSeeded) {
      seedBubbles(cloud, q, draw);  // drawn where they are seeded
    } else {
      moveBubbles(cloud, motionSettings(w, q, values[param::kSpeed]));
    }
    state.lensCount = projectLenses(settings, cloud.bubbles.data(), cloud.lensesInUse, state.lenses.data());
  }

  const AlphaRule rule = alphaRule(state.bytesPerPixel, values[param::kProcessAlpha]);
  WarpPoint* const maps[2] = {state.warpMapEye1.get(), state.warpMapEye2.get()};
  const int64_t bands = (int64_t{h} + kBand - 1) / kBand;
  const int64_t bandBytes = kBand * int64_t{w} * (sizeof(WarpPoint) + 2 * state.bytesPerPixel);
  // Band b of eye e is iteration 2b + e: both eyes of a band, which often
  // share their input, on one thread.
  platform::parallelFor(0, 2 * bands, bandBytes, [&](int64_t i) {
    const int eye = static_cast<int>(i & 1);
    const int64_t y0 = (i >> 1) * kBand, y1 = std::min<int64_t>(h, y0 + kBand);
    resetRows(maps[eye], w, y0, y1);
    stampLensRows(state.lenses.data(), state.lensCount, eye, settings, state.bumpTable, maps[eye], y0, y1);
    resampleRows(rule, maps[eye], eyes.input[eye], eyes.output[eye], w, h, y0, y1);
  });
}

int processFrame(shell::PlugObj& obj, stereo::MultiFrameSet* frames) {
  BubblesState& state = stateOf(obj);
  // Every buffer is sized by the instance: a set of another size is refused
  // before anything of the frame runs.
  if (frames != nullptr && !fitsInstance(state, *frames)) return -1;
  if (stereo::convertInputToEyes(obj, frames) != 0) return -1;
  Values values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = obj.param(i);
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  runEffect(state, values, {{in.pEye1_FrameData, in.pEye2_FrameData}, {out.pEye1_FrameData, out.pEye2_FrameData}});
  return stereo::convertEyesToOutput(obj, frames);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kBubbles1));

}  // namespace bubbles
