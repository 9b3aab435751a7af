#include "effects/bubbles/lenses.h"

#include <algorithm>
#include <cmath>

#include "effects/bubbles/bump_table.h"

namespace bubbles {

LensSettings lensSettings(int32_t width, int32_t height, const FrameQuantities& q, ParameterValues values) {
  LensSettings s{};
  s.width = width;
  s.height = height;
  s.scale = q.scale;
  s.half = q.half;
  for (uint32_t a = 0; a < 3; ++a) s.translate[a] = (values[param::kTranslateX + a] - 0.5f) * 0.02f * q.scale;
  const float ax = rotationAngle(values[param::kAngleX]), ay = rotationAngle(values[param::kAngleX + 1]),
              az = rotationAngle(values[param::kAngleX + 2]);
  s.sinX = std::sin(ax);
  s.cosX = std::cos(ax);
  s.sinY = std::sin(ay);
  s.cosY = std::cos(ay);
  s.sinZ = std::sin(az);
  s.cosZ = std::cos(az);
  const float w = static_cast<float>(width);
  const float eyeShift = 38.0f * w / 1920.0f;
  const float origin = (values[param::kOriginX] - 0.5f) * 2.0f * q.scale;
  // Half the width here and again in the projected column: at "Origin X"
  // 0.5 the lenses gather about the right edge.
  s.eyeCentre[0] = 0.5f * w + (values[param::kCtrXLeftEye] - 0.5f) * eyeShift + origin;
  s.eyeCentre[1] = 0.5f * w + (values[param::kCtrXRightEye] - 0.5f) * eyeShift + origin;
  s.rowOffset = (values[param::kOriginY] - 0.5f) * 2.0f * q.scale;
  const float dotSize = q.unit * (q.tableSide == kLargeTableSide ? 2048.0f : 1024.0f) * values[param::kDotScale];
  s.halfDot = 0.5f * dotSize;
  s.gain = 4.0f * values[param::kLensStrength];
  s.tableSide = q.tableSide;
  s.shift = q.tableSide == kLargeTableSide ? 12 : 11;
  s.numerator = int64_t{q.tableSide} << s.shift;
  return s;
}

Lens projectBubble(const LensSettings& s, const Bubble& b) {
  const float x = b.x + s.translate[0], y = b.y + s.translate[1], z = b.z + s.translate[2];
  const float y1 = y * s.cosX - z * s.sinX;
  const float z1 = y * s.sinX + z * s.cosX;
  const float x2 = x * s.cosY + z1 * s.sinY;
  const float z2 = z1 * s.cosY - x * s.sinY;
  const float x3 = x2 * s.cosZ - y1 * s.sinZ;
  const float y3 = x2 * s.sinZ + y1 * s.cosZ;
  // No perspective: x3 and y3 are taken as they are, the depth sizes the lens.
  const int64_t px = truncateSaturated(x3) + (s.width >> 1);
  const int64_t py = truncateSaturated(y3) + (s.height >> 1);
  Lens lens{};
  for (int e = 0; e < 2; ++e) lens.column[e] = truncateSaturated(static_cast<float>(px) + s.eyeCentre[e]);
  lens.row = truncateSaturated(static_cast<float>(py) + s.rowOffset);
  const float raw = (z2 + s.half) / s.scale;
  const float depth = !(raw >= 0.01f) ? 0.01f : raw > 1.0f ? 1.0f : raw;
  const int64_t size = std::max<int64_t>(truncateSaturated(s.halfDot * depth + s.halfDot), 10);
  lens.step = s.numerator / size;
  lens.half = size >> 1;
  return lens;
}

int32_t projectLenses(const LensSettings& s, const Bubble* bubbles, int32_t count, Lens* lenses) {
  for (int32_t i = 0; i < count; ++i) lenses[i] = projectBubble(s, bubbles[i]);
  return count;
}

namespace {

// Columns of a lens taken at a time: the table columns and the column pulls
// of a chunk are worked out once for all the rows of a band.
inline constexpr int64_t kChunk = 512;

}  // namespace

void stampLensRows(const Lens* lenses, int32_t count, int eye, const LensSettings& s, const int32_t* table,
                   WarpPoint* map, int64_t y0, int64_t y1) {
  const int64_t width = s.width, side = s.tableSide;
  const int shift = s.shift;
  const float gain = s.gain;
  int32_t cellColumn[kChunk];
  float pullX[kChunk];
  for (int32_t k = 0; k < count; ++k) {
    const Lens& lens = lenses[k];
    // A step of 0 reads cell (0, 0), which is 0, everywhere: nothing moves.
    if (lens.step == 0) continue;
    const int64_t cx = lens.column[eye], cy = lens.row, r = lens.half, step = lens.step;
    const int64_t top = std::max(y0, cy - r), bottom = std::min(y1, cy + r);
    const int64_t left = std::max<int64_t>(0, cx - r), right = std::min(width, cx + r);
    if (top >= bottom || left >= right) continue;
    for (int64_t chunk = left; chunk < right; chunk += kChunk) {
      const int64_t n = std::min(kChunk, right - chunk);
      for (int64_t i = 0; i < n; ++i) {
        const int64_t dx = chunk + i - cx;
        cellColumn[i] = static_cast<int32_t>(((dx + r) * step) >> shift);
        pullX[i] = static_cast<float>(dx) * gain;
      }
      for (int64_t y = top; y < bottom; ++y) {
        const int64_t dy = y - cy;
        const int32_t* cells = table + (((dy + r) * step) >> shift) * side;
        const float pullY = static_cast<float>(dy) * gain;
        WarpPoint* entry = map + y * width + chunk;
        for (int64_t i = 0; i < n; ++i) {
          const float f = static_cast<float>(cells[cellColumn[i]]) * (1.0f / 4096.0f);
          entry[i].x = entry[i].x - pullX[i] * f;
          entry[i].y = entry[i].y - pullY * f;
        }
      }
    }
  }
}

}  // namespace bubbles
