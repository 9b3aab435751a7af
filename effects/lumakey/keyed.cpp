// Every zoom pixel depends on the source alone, so the rows go to the team.
// What depends only on the frame leaves the pixel loop: the luma of each
// byte value, and the zoom and depth shift of each luma distance.

#include "effects/lumakey/keyed.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/parallel.h"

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

// The zoom z and depth shift s of every luma distance d from 0 to R.
struct DistanceTable {
  int64_t zoom[256];
  int64_t shift[256];
};

template <int Bpp, bool Rotated>
void keyRow(const uint8_t* source, uint8_t* zoomImage, const KeySettings s, const KeyGeometry g, int eye,
            platform::SinCosEntry rotation, const DistanceTable& table, int64_t y) {
  const int64_t w = g.width, h = g.height;
  const int64_t cx = g.centreX[eye], cy = g.centreY;
  const int64_t sine = rotation.sinValue, cosine = rotation.cosValue;
  const int32_t key = s.key, range = s.range;
  const uint8_t* row = source + y * w * Bpp;
  uint8_t* out = zoomImage + y * w * Bpp;
  for (int64_t x = 1; x < w - 1; ++x) {
    const uint8_t* p = row + x * Bpp;
    const int32_t luma = kLumaTerms.term[0][p[0]] + kLumaTerms.term[1][p[1]] + kLumaTerms.term[2][p[2]];
    const int32_t d = std::abs(luma - key);
    const uint8_t* from = p;
    if (d <= range) {
      const int64_t z = table.zoom[d];
      const int64_t dx = ((x - cx) * z) >> 8, dy = ((y - cy) * z) >> 8;
      int64_t u = cx + table.shift[d], v = cy;
      if constexpr (Rotated) {
        u += ((cosine * dx) >> 16) - ((sine * dy) >> 16);
        v += ((sine * dx) >> 16) + ((cosine * dy) >> 16);
      } else {
        // Entry 0: (65536 dx) >> 16 is dx and (0 dy) >> 16 is 0.
        u += dx;
        v += dy;
      }
      if (static_cast<uint64_t>(u) >= static_cast<uint64_t>(w)) u = wrapInto(u, w);
      if (static_cast<uint64_t>(v) >= static_cast<uint64_t>(h)) v = wrapInto(v, h);
      from = source + (v * w + u) * Bpp;
    }
    std::memcpy(out + x * Bpp, from, Bpp);
  }
}

template <int Bpp, bool Rotated>
void keyRows(const uint8_t* source, uint8_t* zoom, const KeySettings& s, const KeyGeometry& g, int eye,
             platform::SinCosEntry rotation, const DistanceTable& table) {
  const int64_t w = g.width, h = g.height;
  platform::parallelFor(1, h - 1, w * Bpp * 2, [&](int64_t y) {
    keyRow<Bpp, Rotated>(source, zoom, s, g, eye, rotation, table, y);
  });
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
    g.depthBase[e] = (g.half - g.centreX[e]) * depth;
  }
  return g;
}

void keyedZoomRotate(const uint8_t* source, uint8_t* zoom, int32_t bytesPerPixel, const KeySettings& s,
                     const KeyGeometry& g, int eye, platform::SinCosEntry rotation) {
  if (g.width < 3 || g.height < 3) return;
  DistanceTable table{};
  for (int32_t d = 0; d <= s.range; ++d) {
    table.zoom[d] = zoomAt(s, d);
    table.shift[d] = (int64_t{g.depthBase[eye]} * table.zoom[d]) >> 14;
  }
  const bool rotated = rotation.sinValue != 0 || rotation.cosValue != 65536;
  if (bytesPerPixel == 4) {
    if (rotated) return keyRows<4, true>(source, zoom, s, g, eye, rotation, table);
    return keyRows<4, false>(source, zoom, s, g, eye, rotation, table);
  }
  if (bytesPerPixel == 3) {
    if (rotated) return keyRows<3, true>(source, zoom, s, g, eye, rotation, table);
    keyRows<3, false>(source, zoom, s, g, eye, rotation, table);
  }
}

}  // namespace lumakey
