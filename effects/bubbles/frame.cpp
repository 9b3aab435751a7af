#include "effects/bubbles/frame.h"

#include <algorithm>
#include <emmintrin.h>

#include "effects/bubbles/hooks.h"
#include "effects/bubbles/resample.h"
#include "platform/parallel.h"

namespace bubbles {
namespace {

// Rows worked together, in both eyes: their map rows stay in the cache from
// the reset through the lenses to the resample.
inline constexpr int64_t kBand = 16;

// Bands are dealt in this many interleaved strips: the lenses gather about
// a few rows, and contiguous blocks would leave those to one thread.
inline constexpr int64_t kStrips = 16;

// The band worked in iteration k of `bands`: bands 0, S, 2S, ..., then 1,
// S + 1, ..., so that any run of iterations takes bands from the whole frame.
int64_t bandOfIteration(int64_t k, int64_t bands) {
  for (int64_t strip = 0; strip < kStrips; ++strip) {
    const int64_t inStrip = strip < bands ? (bands - strip + kStrips - 1) / kStrips : 0;
    if (k < inStrip) return strip + k * kStrips;
    k -= inStrip;
  }
  return 0;  // not reached: k < bands
}

// Entries outside the spans already hold the identity; the spans are emptied
// for this frame's lenses.
void resetRows(WarpPoint* map, int64_t width, int64_t y0, int64_t y1, RowSpan* spans) {
  for (int64_t y = y0; y < y1; ++y) {
    WarpPoint* row = map + y * width;
    const auto fy = static_cast<float>(y);
    RowSpan& span = spans[y - y0];
    int64_t x = span.left;
    // Columns converted as the scalar conversion does, four at a time.
    const __m128 rowValue = _mm_set1_ps(fy);
    for (; x + 4 <= span.right; x += 4) {
      const auto c = static_cast<int32_t>(x);
      const __m128 xs = _mm_cvtepi32_ps(_mm_setr_epi32(c, c + 1, c + 2, c + 3));
      _mm_storeu_ps(&row[x].x, _mm_unpacklo_ps(xs, rowValue));
      _mm_storeu_ps(&row[x + 2].x, _mm_unpackhi_ps(xs, rowValue));
    }
    for (; x < span.right; ++x) row[x] = {static_cast<float>(x), fy};
    span = {0, 0};
  }
}

}  // namespace

void runEffect(BubblesState& state, ParameterValues values, const shell::Eyes& eyes, RandomDraw draw) {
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
  RowSpan* const touched[2] = {state.touchedEye1.get(), state.touchedEye2.get()};
  const int64_t bands = (int64_t{h} + kBand - 1) / kBand;
  const int64_t bandBytes = kBand * int64_t{w} * 2 * (int64_t{sizeof(WarpPoint)} + 2 * state.bytesPerPixel);
  platform::parallelFor(0, bands, bandBytes, [&](int64_t i) {
    const int64_t y0 = bandOfIteration(i, bands) * kBand, y1 = std::min<int64_t>(h, y0 + kBand);
    RowSpan* const spans[2] = {touched[0] + y0, touched[1] + y0};
    for (int e = 0; e < 2; ++e) resetRows(maps[e], w, y0, y1, spans[e]);
    stampLensRows(state.lenses.data(), state.lensCount, settings, *state.bumpTable, maps, y0, y1, spans);
    for (int e = 0; e < 2; ++e) resampleRows(rule, maps[e], eyes.input[e], eyes.output[e], w, h, y0, y1, spans[e]);
  });
}

int frameHook(const shell::FrameContext& frame) {
  runEffect(stateOf(frame), frame.valuesOf<param::kCount>(), frame.eyes);
  return 0;
}

}  // namespace bubbles
