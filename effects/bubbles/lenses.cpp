#include "effects/bubbles/lenses.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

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

// Pixels of a lens row taken at a time: their table columns and column pulls
// are worked out once for all the rows of a band.
inline constexpr int64_t kChunk = 512;

// f = T / 4096 for the cells of n pixels, four at a time.
inline void cellFactors(const BumpCell* cells, const int32_t* cellColumn, float* f, int64_t n) {
  const __m128 perCell = _mm_set1_ps(1.0f / 4096.0f);
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i t = _mm_setr_epi32(cells[cellColumn[i]], cells[cellColumn[i + 1]], cells[cellColumn[i + 2]],
                                     cells[cellColumn[i + 3]]);
    _mm_storeu_ps(f + i, _mm_mul_ps(_mm_cvtepi32_ps(t), perCell));
  }
  for (; i < n; ++i) f[i] = static_cast<float>(cells[cellColumn[i]]) * (1.0f / 4096.0f);
}

// n entries of a map row: x - (dx g) f and y - (dy g) f, two entries a
// vector, with the products and differences of the scalar form lane by lane.
inline void pullEntries(const float* f, const float* pullX, float pullY, WarpPoint* entry, int64_t n) {
  const __m128 rowPull = _mm_set1_ps(pullY);
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 factors = _mm_loadu_ps(f + i);
    const __m128 columnPull = _mm_loadu_ps(pullX + i);
    float* e = &entry[i].x;  // entries i and i + 1 as x, y, x, y, then i + 2 and i + 3
    const __m128 low = _mm_mul_ps(_mm_unpacklo_ps(columnPull, rowPull), _mm_unpacklo_ps(factors, factors));
    const __m128 high = _mm_mul_ps(_mm_unpackhi_ps(columnPull, rowPull), _mm_unpackhi_ps(factors, factors));
    _mm_storeu_ps(e, _mm_sub_ps(_mm_loadu_ps(e), low));
    _mm_storeu_ps(e + 4, _mm_sub_ps(_mm_loadu_ps(e + 4), high));
  }
  for (; i < n; ++i) {
    entry[i].x = entry[i].x - pullX[i] * f[i];
    entry[i].y = entry[i].y - pullY * f[i];
  }
}

void widen(RowSpan& span, int64_t from, int64_t to) {
  if (span.left >= span.right) {
    span = {static_cast<int32_t>(from), static_cast<int32_t>(to)};
  } else {
    span = {std::min(span.left, static_cast<int32_t>(from)), std::max(span.right, static_cast<int32_t>(to))};
  }
}

}  // namespace

void stampLensRows(const Lens* lenses, int32_t count, const LensSettings& s, const BumpTable& table,
                   WarpPoint* const maps[2], int64_t y0, int64_t y1, RowSpan* const spans[2]) {
  const int64_t width = s.width, centre = table.centre, rowCells = centre + 1;
  const int shift = s.shift;
  const float gain = s.gain;
  int32_t cellColumn[kChunk];
  float pullX[kChunk];
  float f[kChunk];
  for (int32_t k = 0; k < count; ++k) {
    const Lens& lens = lenses[k];
    // A step of 0 reads cell (0, 0), which is 0, everywhere: nothing moves.
    if (lens.step == 0) continue;
    const int64_t cy = lens.row, r = lens.half, step = lens.step;
    const int64_t top = std::max(y0, cy - r), bottom = std::min(y1, cy + r);
    if (top >= bottom) continue;
    // Pixel u = dx + r of a lens row is column first + u of its eye and reads
    // table column (u step) >> shift, the same for both eyes, at quadrant
    // column |(u step) >> shift - centre|. Each eye shows u from begin to
    // end - 1; the chunks run over both.
    int64_t first[2], begin[2], end[2];
    int64_t hullBegin = 2 * r, hullEnd = 0;
    for (int e = 0; e < 2; ++e) {
      first[e] = lens.column[e] - r;
      begin[e] = std::max<int64_t>(0, -first[e]);
      end[e] = std::min(2 * r, width - first[e]);
      if (begin[e] < end[e]) {
        hullBegin = std::min(hullBegin, begin[e]);
        hullEnd = std::max(hullEnd, end[e]);
      }
    }
    for (int64_t u0 = hullBegin; u0 < hullEnd; u0 += kChunk) {
      const int64_t n = std::min(kChunk, hullEnd - u0);
      for (int64_t i = 0; i < n; ++i) {
        const int64_t u = u0 + i;
        cellColumn[i] = static_cast<int32_t>(std::abs(((u * step) >> shift) - centre));
        pullX[i] = static_cast<float>(u - r) * gain;
      }
      for (int64_t y = top; y < bottom; ++y) {
        const int64_t dy = y - cy;
        const int64_t cellRow = std::abs(((dy + r) * step >> shift) - centre);
        const int64_t reach = table.reach[cellRow];
        if (reach < 0) continue;
        // The pixels whose cells lie within the row's reach, centre - reach
        // to centre + reach: u from ceil(a 2^shift / step) to
        // floor(((b + 1) 2^shift - 1) / step).
        const int64_t uFirst = (((centre - reach) << shift) + step - 1) / step;
        const int64_t uEnd = ((((centre + reach) + 1) << shift) - 1) / step + 1;
        const int64_t lo = std::max(u0, uFirst), hi = std::min(u0 + n, uEnd);
        if (lo >= hi) continue;
        cellFactors(table.quadrant + cellRow * rowCells, cellColumn + (lo - u0), f + (lo - u0), hi - lo);
        const float pullY = static_cast<float>(dy) * gain;
        for (int e = 0; e < 2; ++e) {
          const int64_t from = std::max(lo, begin[e]), to = std::min(hi, end[e]);
          if (from >= to) continue;
          widen(spans[e][y - y0], first[e] + std::max(uFirst, begin[e]), first[e] + std::min(uEnd, end[e]));
          pullEntries(f + (from - u0), pullX + (from - u0), pullY, maps[e] + y * width + first[e] + from, to - from);
        }
      }
    }
  }
}

}  // namespace bubbles
