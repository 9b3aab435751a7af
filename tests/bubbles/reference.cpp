/*
 * Computes one lens-bubble frame the slow, direct way so that the plug-in's frame can be compared
 * with it. runEffectPlain drives everything else. It copies both input eyes, sets the three
 * rotation angles and resets both warp maps to the identity. When drawing is on, it seeds or moves
 * the bubble cloud and stamps each lens in use into both maps with stampBubblePlain. It then
 * resamples each output eye from its copy with resamplePlain. bumpTablePlain builds a whole table
 * from bumpCellPlain; the stamp reads whatever BumpTable it is handed.
 */
#include "tests/bubbles/reference.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace bubbles::reference {

// The cell is a raised cosine, amplitude*(1+cos(pi*d/radius)), truncated toward zero: 2*amplitude
// at the centre and 0 at the rim. With side 8 and amplitude 100, c and radius are both 4. Cell
// (4,4) gives 200, and (4,6) has d=2, so cos(pi/2) gives 100.
int32_t bumpCellPlain(int32_t side, int32_t amplitude, int64_t row, int64_t column) {
  const int64_t c = side / 2, radius = side / 2;
  const int64_t d2 = (column - c) * (column - c) + (row - c) * (row - c);
  // Cells at or beyond the radius, corners included, are 0. For an odd side both the centre and
  // the radius round down, so side 7 centres on cell 3 with radius 3.
  if (d2 >= radius * radius) return 0;
  return static_cast<int32_t>(amplitude +
                              amplitude * std::cos(std::sqrt(static_cast<double>(d2)) * std::numbers::pi / radius));
}

std::vector<int32_t> bumpTablePlain(int32_t side, int32_t amplitude) {
  // The table is row-major (row*side+column) even though the outer loop walks columns; a side of 0
  // gives an empty table.
  std::vector<int32_t> table(std::size_t(side) * std::size_t(side), 0);
  for (int64_t column = 0; column < side; ++column) {
    for (int64_t row = 0; row < side; ++row) {
      table[std::size_t(row * side + column)] = bumpCellPlain(side, amplitude, row, column);
    }
  }
  return table;
}

void stampBubblePlain(const LensSettings& s, const Bubble& b, const BumpTable& table, WarpPoint* map1,
                      WarpPoint* map2) {
  // The bubble is translated, then rotated about X, then Y, then Z. The rotations do not commute,
  // so reordering them moves the bubble.
  const float x = b.x + s.translate[0], y = b.y + s.translate[1], z = b.z + s.translate[2];
  const float y1 = y * s.cosX - z * s.sinX;
  const float z1 = y * s.sinX + z * s.cosX;
  const float x2 = x * s.cosY + z1 * s.sinY;
  const float z2 = z1 * s.cosY - x * s.sinY;
  const float x3 = x2 * s.cosZ - y1 * s.sinZ;
  const float y3 = x2 * s.sinZ + y1 * s.cosZ;
  // The cast truncates toward zero, and half the frame size moves the origin to the frame centre.
  const int32_t px = static_cast<int32_t>(x3) + (s.width >> 1);
  const int32_t py = static_cast<int32_t>(y3) + (s.height >> 1);
  // Both eyes start from the same px, shifted by their own eyeCentre offset, and share the row cy.
  const int32_t centres[2] = {static_cast<int32_t>(static_cast<float>(px) + s.eyeCentre[0]),
                              static_cast<int32_t>(static_cast<float>(px) + s.eyeCentre[1])};
  const int32_t cy = static_cast<int32_t>(static_cast<float>(py) + s.rowOffset);
  // Depth is clamped to [0.01, 1], so size runs from about 1.01 to 2 times halfDot before the
  // floor of 10.
  float depth = (z2 + s.half) / s.scale;
  if (depth < 0.01f) depth = 0.01f;
  if (depth > 1.0f) depth = 1.0f;
  int32_t size = static_cast<int32_t>(s.halfDot * depth + s.halfDot);
  if (size < 10) size = 10;
  // step is a fixed-point table advance per pixel, and shifting an accumulator right by s.shift
  // gives the table index. dx and dy run over [-r, r), so both size 10 and size 11 give offsets -5
  // to 4.
  const int64_t step = s.numerator / size;
  const int32_t r = size >> 1;
  WarpPoint* const maps[2] = {map1, map2};
  for (int e = 0; e < 2; ++e) {
    int64_t columnAccumulator = 0;
    // The accumulator advances in the loop header, so columns skipped off-frame still move it on
    // and the table column stays tied to dx. The row loop does the same.
    for (int32_t dx = -r; dx < r; ++dx, columnAccumulator += step) {
      const int64_t c = int64_t{centres[e]} + dx;
      if (c < 0 || c >= s.width) continue;
      int64_t rowAccumulator = 0;
      for (int32_t dy = -r; dy < r; ++dy, rowAccumulator += step) {
        const int64_t q = int64_t{cy} + dy;
        if (q < 0 || q >= s.height) continue;
        const int32_t t = table.cell(rowAccumulator >> s.shift, columnAccumulator >> s.shift);
        const float f = static_cast<float>(t) * (1.0f / 4096.0f);
        // Each bubble subtracts from the current entry, so overlapping bubbles add up within one
        // frame. The displacement grows with the offset from the bubble centre, scaled by the cell
        // over 4096.
        WarpPoint& entry = maps[e][q * s.width + c];
        entry.x = entry.x - (static_cast<float>(dx) * s.gain) * f;
        entry.y = entry.y - (static_cast<float>(dy) * s.gain) * f;
      }
    }
  }
}

void resamplePlain(int32_t bytesPerPixel, float processAlpha, const WarpPoint* map, const uint8_t* input,
                   uint8_t* output, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const WarpPoint p = map[int64_t{y} * width + x];
      // Positions truncate toward zero and are then clamped to the edges. On a 6-wide frame, 4.9
      // reads column 4, -0.99 reads 0 and 12.9 reads 5.
      int32_t xs = static_cast<int32_t>(p.x), ys = static_cast<int32_t>(p.y);
      if (xs < 0) xs = 0;
      if (xs > width - 1) xs = width - 1;
      if (ys < 0) ys = 0;
      if (ys > height - 1) ys = height - 1;
      const uint8_t* source = input + (int64_t{ys} * width + xs) * bytesPerPixel;
      uint8_t* pixel = output + (int64_t{y} * width + x) * bytesPerPixel;
      for (int k = 0; k < 3; ++k) pixel[k] = source[k];
      // Source alpha is used only when both coordinates differ from the output pixel's; if either
      // matches, the pixel keeps its own input alpha. Four bytes with processAlpha at or below 0.5
      // give opaque 255, and three bytes have no alpha.
      if (bytesPerPixel == 4 && processAlpha > 0.5f) {
        pixel[3] = xs != x && ys != y ? source[3] : input[(int64_t{y} * width + x) * 4 + 3];
      } else if (bytesPerPixel == 4) {
        pixel[3] = 255;
      }
    }
  }
}

void runEffectPlain(BubblesState& state, ParameterValues values, const shell::Eyes& eyes, RandomDraw draw) {
  const int32_t w = state.width, h = state.height, bpp = state.bytesPerPixel;
  const std::size_t bytes = std::size_t(w) * std::size_t(h) * std::size_t(bpp);
  // Resampling reads from these copies, so writes to an output eye cannot change what later pixels
  // read, even if the output shares memory with its input.
  std::vector<uint8_t> copy1(eyes.input[0], eyes.input[0] + bytes), copy2(eyes.input[1], eyes.input[1] + bytes);

  const FrameQuantities q = frameQuantities(w, h);
  state.rotationAngleX = rotationAngle(values[param::kAngleX]);
  // The Y and Z angles come from the two parameters that follow kAngleX.
  state.rotationAngleY = rotationAngle(values[param::kAngleX + 1]);
  state.rotationAngleZ = rotationAngle(values[param::kAngleX + 2]);
  Cloud& cloud = state.cloud;
  const bool draws = values[param::kDrawSwitch] > 0.2f;
  // Turning drawing off clears the seeded flag, so the next drawing frame seeds afresh instead of
  // moving old bubbles.
  if (!draws) cloud.bubblesSeeded = false;
  WarpPoint* const maps[2] = {state.warpMapEye1.get(), state.warpMapEye2.get()};
  // The maps are reset every frame, so stamps never carry over. With drawing off the resample
  // copies pixels as they are, apart from the alpha rule.
  for (WarpPoint* map : maps) {
    for (int32_t r = 0; r < h; ++r) {
      for (int32_t c = 0; c < w; ++c) map[int64_t{r} * w + c] = {static_cast<float>(c), static_cast<float>(r)};
    }
  }
  // lensesInUse is updated even when drawing is off, and only that many bubbles are stamped.
  cloud.lensesInUse = lensBudget(w, values[param::kDotScale], values[param::kNumLenses], cloud.maxLenses);
  if (draws) {
    if (!cloud.bubblesSeeded) {
      // The first drawing frame seeds from draw and does not move; later frames move the bubbles.
      seedBubbles(cloud, q, draw);
    } else {
      moveBubbles(cloud, motionSettings(w, q, values[param::kSpeed]));
    }
    const LensSettings s = lensSettings(w, h, q, values);
    // Every bubble is stamped into both maps before either eye is resampled.
    for (int32_t i = 0; i < cloud.lensesInUse; ++i) {
      stampBubblePlain(s, cloud.bubbles[std::size_t(i)], *state.bumpTable, maps[0], maps[1]);
    }
  }
  const float alpha = values[param::kProcessAlpha];
  resamplePlain(bpp, alpha, maps[0], copy1.data(), eyes.output[0], w, h);
  resamplePlain(bpp, alpha, maps[1], copy2.data(), eyes.output[1], w, h);
}

}  // namespace bubbles::reference
