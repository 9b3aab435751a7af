/*
 * Computes one frame of the morph effect on the CPU, for comparison with the plugins. copyState
 * snapshots a MorphState's current and target maps, phase, scroll, morph progress and work buffers
 * into a ReferenceState. referenceFrame then advances that state by one frame and writes both
 * output eyes. It picks and rebuilds a target map, steps the current map toward it, moves phase
 * and scroll, and builds wrapped lookup tables. It then samples and shades each eye into its work
 * buffer and mixes with the input by "FX Amount". The state carries over between calls, so frames
 * must be fed in order starting from the snapshot.
 */
#include "tests/morph/reference_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/morph/identity.h"

namespace morphtest {

using morph::MapEntry;

// The current map is read as kCurrentMap and target t as map t + 1. The work buffers are copied as
// width * height * bpp bytes, so they must hold at least that many.
ReferenceState copyState(const morph::MorphState& s, int32_t width, int32_t height, int32_t bpp) {
  ReferenceState r;
  const std::size_t n = std::size_t(morph::entryCount(s.grid));
  r.current.resize(n);
  morph::readMap(s, morph::kCurrentMap, r.current.data());
  for (int t = 0; t < morph::kTargetCount; ++t) {
    r.targets[t].resize(n);
    morph::readMap(s, t + 1, r.targets[t].data());
  }
  r.phaseX = s.phaseX;
  r.phaseY = s.phaseY;
  r.scrollX = s.scrollX;
  r.scrollY = s.scrollY;
  r.selectedTarget = s.selectedTarget;
  r.morphProgress = s.morphProgress;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * std::size_t(bpp);
  r.workEye1.assign(s.workEye1.get(), s.workEye1.get() + bytes);
  r.workEye2.assign(s.workEye2.get(), s.workEye2.get() + bytes);
  return r;
}

namespace {

// Moves cur by (target - cur) * k / 256, floored by the arithmetic shift and computed in 64 bits.
// For example, cur 0, target 1000 and k 51 gives 199; k 0 leaves cur unchanged.
int32_t step(int32_t cur, int32_t target, int32_t k) {
  const int64_t product = (int64_t(target) - cur) * k;
  return int32_t(cur + (product >> 8));
}

void shadePixel(uint8_t* d, const uint8_t* s, int32_t shade, int32_t S, int32_t A, int bpp) {
  if (S <= 0) {
    std::memcpy(d, s, std::size_t(bpp));
    return;
  }
  // The factor is 255 - S + shade * S / 256, floored at 0. For example, S 191 and shade 128 give
  // 159, so a byte of 200 becomes 124.
  const int32_t f = std::max(0, ((shade * S) >> 8) - S + 255);
  for (int k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * f) >> 8);
  if (bpp == 4) {
    // Alpha is shaded only when "Alpha Shade" is positive; otherwise it is copied.
    if (A > 0) {
      const int32_t fa = std::max(0, ((shade * A) >> 8) - A + 255);
      d[3] = uint8_t((s[3] * fa) >> 8);
    } else {
      d[3] = s[3];
    }
  }
}

}  // namespace

void referenceFrame(ReferenceState& st, const ReferenceFrame& fr) {
  using namespace morph;
  using namespace morph::param;
  const float* v = fr.params;
  const int32_t W = fr.width, H = fr.height;
  // The frame uses the quarter grid when either side exceeds 4096. Wd and Hd keep the fractional
  // quarter size for wrapping scroll and offset.
  const bool quarter = std::max(W, H) > 4096;
  const int32_t Wq = quarter ? W / 4 : W, Hq = quarter ? H / 4 : H;
  const double Wd = quarter ? W * 0.25 : W, Hd = quarter ? H * 0.25 : H;
  const int64_t entries = int64_t(Wq) * Hq;

  // The Twister Map value selects a target: up to 0.25 gives 1, 0.51 gives 3, and above 0.75 gives
  // 4. A new target restarts the morph.
  int target = 1;
  if (v[kTwisterMap] > 0.25f) target = 2;
  if (v[kTwisterMap] > 0.5f) target = 3;
  if (v[kTwisterMap] > 0.75f) target = 4;
  if (target != st.selectedTarget) {
    st.selectedTarget = target;
    st.morphProgress = 0.0f;
  }
  const MapInputs inputs{W, H, v[kCtrXLeftEye], v[kCtrXRightEye]};
  // The target is rebuilt every frame, so changes to the eye centres reach it at once.
  buildMap(fr.builders, quarter, st.targets[target - 1].data(), target, inputs, kAllFields);

  const int32_t k = int32_t(255.0f * v[kMapBlend]);
  // Progress follows p + blend * (1 - p): with blend 0.2 it goes 0.2, 0.36, 0.488, and so on.
  // Stepping stops once it reaches 0.99; with blend 0 progress stays 0 and k is 0, so stepping
  // changes nothing.
  st.morphProgress = v[kMapBlend] * (1.0f - st.morphProgress) + st.morphProgress;
  if (st.morphProgress < 0.99f) {
    const std::vector<MapEntry>& t = st.targets[target - 1];
    for (int64_t i = 0; i < entries; ++i) {
      MapEntry& e = st.current[i];
      e.x1 = step(e.x1, t[i].x1, k);
      e.x2 = step(e.x2, t[i].x2, k);
      e.y = step(e.y, t[i].y, k);
      e.shade1 = int16_t(step(e.shade1, t[i].shade1, k));
      e.shade2 = int16_t(step(e.shade2, t[i].shade2, k));
    }
  }

  // Scale 1 gives index 0 and Scale 0 gives 31. The index sets both the lookup stride and the
  // scroll speed.
  const int32_t columnIndex = int32_t((1.0f - v[kScaleX]) * 31.0f);
  const int32_t rowIndex = int32_t((1.0f - v[kScaleY]) * 31.0f);
  st.phaseX += v[kCosXSinX] * 0.03125;
  st.phaseY += v[kSinYSinY] * 0.03125;

  // Scroll moves 24 * (index + 1) * (0.5 - transpose) per frame and wraps once into the side.
  double s = st.scrollX + 24 * (columnIndex + 1) * (0.5 - v[kTransposeX]);
  if (s >= Wd) s = s - Wd;
  else if (s < 0) s = s + Wd;
  st.scrollX = s;
  s = st.scrollY + 24 * (rowIndex + 1) * (0.5 - v[kTransposeY]);
  if (s >= Hd) s = s - Hd;
  else if (s < 0) s = s + Hd;
  st.scrollY = s;

  // The offset adds a sine-driven wobble to the offset fraction and the scroll, and the loops wrap
  // it fully into [0, side).
  double offX = (v[kOffsetX] + 4 * std::sin(st.phaseX) * std::cos(st.phaseX)) * Wd + st.scrollX;
  while (offX >= Wd) offX -= Wd;
  while (offX < 0) offX += Wd;
  double offY = (v[kOffsetY] + 4 * std::sin(st.phaseX) * std::sin(st.phaseY)) * Hd + st.scrollY;
  while (offY >= Hd) offY -= Hd;
  while (offY < 0) offY += Hd;

  // There are four lookup cells per grid column or row. For example, index 0 with offset 0 sends
  // cell 9 to column 2.
  std::vector<int32_t> columnLookup(std::size_t(4) * Wq), rowLookup(std::size_t(4) * Hq);
  for (int64_t c = 0; c < 4 * int64_t(Wq); ++c) {
    int32_t x = int32_t(c * (columnIndex + 1) / 4 % Wq) + int32_t(offX);
    if (x >= Wq) x -= Wq;
    else if (x < 0) x += Wq;
    columnLookup[c] = x;
  }
  for (int64_t c = 0; c < 4 * int64_t(Hq); ++c) {
    int32_t y = int32_t(c * (rowIndex + 1) / 4 % Hq) + int32_t(offY);
    if (y >= Hq) y -= Hq;
    else if (y < 0) y += Hq;
    rowLookup[c] = y;
  }

  const int32_t S = int16_t(255.0f * v[kShadeAmount]);
  const int32_t A = int16_t(255.0f * v[kAlphaShade]);
  const int bpp = fr.bpp;
  const int64_t N = int64_t(W) * H;
  // An empty grid copies both eyes straight into the work buffers, and the entries > 0 test skips
  // the sampling loop.
  if (entries == 0) {
    std::memcpy(st.workEye1.data(), fr.in1, std::size_t(N * bpp));
    std::memcpy(st.workEye2.data(), fr.in2, std::size_t(N * bpp));
  }
  for (int64_t r = 0; r < H && entries > 0; ++r) {
    for (int64_t c = 0; c < W; ++c) {
      const int64_t i = r * W + c;
      int64_t srcRow, srcCol1, srcCol2;
      const MapEntry* e;
      if (!quarter) {
        // Orientation 2 reads entry i; every other orientation reads the turned entry N - 1 - i.
        e = &st.current[fr.orientation == 2 ? i : N - 1 - i];
        srcRow = rowLookup[e->y >> 8];
        srcCol1 = columnLookup[e->x1 >> 8];
        srcCol2 = columnLookup[e->x2 >> 8];
      } else {
        // Blocks of 4x4 pixels share one entry, with trailing partial blocks clamped to the last
        // one. The in-block offset is added back after the lookup.
        const int64_t g = std::min<int64_t>(r >> 2, Hq - 1) * Wq + std::min<int64_t>(c >> 2, Wq - 1);
        e = &st.current[fr.orientation == 2 ? g : entries - 1 - g];
        const int32_t cy = std::clamp(e->y >> 8, 0, 4 * Hq - 1);
        const int32_t cx1 = std::clamp(e->x1 >> 8, 0, 4 * Wq - 1);
        const int32_t cx2 = std::clamp(e->x2 >> 8, 0, 4 * Wq - 1);
        srcRow = std::min<int64_t>(4 * int64_t(rowLookup[cy]) + (r & 3), H - 1);
        srcCol1 = std::min<int64_t>(4 * int64_t(columnLookup[cx1]) + (c & 3), W - 1);
        srcCol2 = std::min<int64_t>(4 * int64_t(columnLookup[cx2]) + (c & 3), W - 1);
      }
      // Eye 1 samples in1 with x1 and shade1; eye 2 samples in2 with x2 and shade2.
      shadePixel(&st.workEye1[i * bpp], fr.in1 + (srcRow * W + srcCol1) * bpp, e->shade1, S, A, bpp);
      shadePixel(&st.workEye2[i * bpp], fr.in2 + (srcRow * W + srcCol2) * bpp, e->shade2, S, A, bpp);
    }
  }

  // "FX Amount": the rounded linear mix, alpha from the unprocessed eye.
  const uint32_t a = uint32_t(int32_t(255.0f * v[kFxAmount]));
  // The rounded mix makes a = 255 return the work byte exactly, since (255w + 127) / 255 = w. For
  // 32-bit pixels, alpha comes from the input.
  for (int eye = 0; eye < 2; ++eye) {
    const uint8_t* u = eye == 0 ? fr.in1 : fr.in2;
    const uint8_t* w = eye == 0 ? st.workEye1.data() : st.workEye2.data();
    uint8_t* d = eye == 0 ? fr.out1 : fr.out2;
    for (int64_t i = 0; i < N * bpp; ++i) {
      d[i] = (bpp == 4 && i % 4 == 3) ? u[i] : uint8_t(((255 - a) * u[i] + a * w[i] + 127) / 255);
    }
  }
}

}  // namespace morphtest
