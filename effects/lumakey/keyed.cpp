// Every zoom pixel depends on the source alone, so any row may be made on
// its own. What depends only on the frame leaves the pixel loop: the luma of
// each byte value, and the zoom and depth shift of each luma distance.

#include "effects/lumakey/keyed.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace lumakey {
namespace {

// One table per byte of a pixel: byte value to its luma term.
struct LumaTerms {
  std::array<std::array<int32_t, 256>, 3> term;
};

constexpr LumaTerms kLumaTerms = [] {
  LumaTerms t{};
  for (int32_t b = 0; b < 256; ++b) {
    t.term[0][b] = halvedLuma(b, 0, 0);
    t.term[1][b] = halvedLuma(0, b, 0);
    t.term[2][b] = halvedLuma(0, 0, b);
  }
  return t;
}();
static_assert(kLumaTerms.term[0][156] + kLumaTerms.term[1][156] + kLumaTerms.term[2][156] == 76);

// Into 0 .. n - 1: a position one side out, as most zoomed ones are, takes
// no division.
inline int64_t wrapped(int64_t v, int64_t n) {
  if (v < 0) {
    v += n;
    return v < 0 ? wrapInto(v, n) : v;
  }
  if (v >= n) {
    v -= n;
    return v >= n ? wrapInto(v, n) : v;
  }
  return v;
}

// Pixels taken at a time: where each fetches from is worked out first, then
// the pixels are copied in a loop that does nothing else, so that many of the
// scattered source reads are in flight at once.
inline constexpr int64_t kRun = 256;

// Settings and geometry are taken by value: the byte stores below could
// otherwise alias them, and every field would be read again per pixel.
template <int Bpp, bool Rotated>
void keyRow(const KeyedEye& eye, const KeySettings s, const KeyGeometry g, platform::SinCosEntry rotation,
            int64_t y) {
  const int64_t w = g.width, h = g.height;
  const int64_t cx = eye.centreX, cy = g.centreY;
  const int64_t sine = rotation.sinValue, cosine = rotation.cosValue;
  const uint8_t* source = eye.source;
  const uint8_t* row = source + y * w * Bpp;
  uint8_t* out = eye.zoom + y * w * Bpp;
  const uint8_t* from[kRun];
  for (int64_t x0 = 1; x0 < w - 1; x0 += kRun) {
    const int64_t n = std::min(kRun, w - 1 - x0);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t x = x0 + i;
      const uint8_t* p = row + x * Bpp;
      const int32_t luma = kLumaTerms.term[0][p[0]] + kLumaTerms.term[1][p[1]] + kLumaTerms.term[2][p[2]];
      const int32_t d = std::abs(luma - s.key);
      from[i] = p;
      if (d <= s.range) {
        const int64_t z = eye.zoomAt[d];
        const int64_t dx = ((x - cx) * z) >> 8, dy = ((y - cy) * z) >> 8;
        int64_t u = cx + eye.shiftAt[d], v = cy;
        if constexpr (Rotated) {
          u += ((cosine * dx) >> 16) - ((sine * dy) >> 16);
          v += ((sine * dx) >> 16) + ((cosine * dy) >> 16);
        } else {
          // Entry 0: (65536 dx) >> 16 is dx and (0 dy) >> 16 is 0.
          u += dx;
          v += dy;
        }
        from[i] = source + (wrapped(v, h) * w + wrapped(u, w)) * Bpp;
      }
    }
    uint8_t* to = out + x0 * Bpp;
    for (int64_t i = 0; i < n; ++i) std::memcpy(to + i * Bpp, from[i], Bpp);
  }
}

}  // namespace

KeySettings keySettings(ParameterValues v) {
  KeySettings s{};
  s.key = static_cast<int32_t>(255.0f * v[param::kSourceValue]);
  s.range = static_cast<int32_t>(254.0f * v[param::kSourceRange]) + 1;
  s.rangeInverse = 65536 / s.range;
  s.maxZoom = static_cast<int32_t>(1024.0f * v[param::kMaxZoom]);
  s.rotationIndex = static_cast<int32_t>(98304.0f * v[param::kRotation]) & 0xFFFF;
  s.amount = static_cast<int32_t>(255.0f * v[param::kDisplacement]);
  s.depth = static_cast<int32_t>((v[param::kDepthZoom] - 0.5f) * 255.0f);
  s.zoomBase = s.range * s.maxZoom * s.rangeInverse;
  s.zoomSlope = s.maxZoom * s.rangeInverse;
  return s;
}

KeyGeometry keyGeometry(int32_t width, int32_t height, float ctrXLeftEye, float ctrXRightEye, int32_t depth) {
  const float hw = static_cast<float>(width) * 0.5f;
  KeyGeometry g{};
  g.width = width;
  g.height = height;
  g.half = width / 2;
  g.centreY = height / 2;
  const float ctrX[2] = {ctrXLeftEye, ctrXRightEye};
  for (int e = 0; e < 2; ++e) {
    g.centreX[e] = static_cast<int32_t>(hw + (ctrX[e] - 0.5f) * 0.05f * hw);
    g.depthBase[e] = int64_t{g.half - g.centreX[e]} * depth;
  }
  return g;
}

KeyedEye keyedEye(const uint8_t* source, uint8_t* zoom, const KeySettings& s, const KeyGeometry& g, int eye) {
  KeyedEye k{};
  k.source = source;
  k.zoom = zoom;
  k.centreX = g.centreX[eye];
  for (int32_t d = 0; d <= s.range && d < 256; ++d) {
    k.zoomAt[d] = zoomAt(s, d);
    k.shiftAt[d] = (g.depthBase[eye] * k.zoomAt[d]) >> 14;
  }
  return k;
}

void keyedZoomRotate(const KeyedEye& eye, int32_t bytesPerPixel, const KeySettings& s, const KeyGeometry& g,
                     platform::SinCosEntry rotation, int64_t y) {
  if (y < 1 || y > g.height - 2) return;
  const bool rotated = rotation.sinValue != 0 || rotation.cosValue != 65536;
  if (bytesPerPixel == 4) {
    if (rotated) return keyRow<4, true>(eye, s, g, rotation, y);
    return keyRow<4, false>(eye, s, g, rotation, y);
  }
  if (bytesPerPixel == 3) {
    if (rotated) return keyRow<3, true>(eye, s, g, rotation, y);
    keyRow<3, false>(eye, s, g, rotation, y);
  }
}

}  // namespace lumakey
