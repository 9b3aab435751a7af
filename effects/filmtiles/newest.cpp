// The newest tile: its source map from the parameters once per frame, then
// its rows over the team, each gathering its source pixels and blending them
// with what the slot holds.

#include <cmath>
#include <cstring>

#include "effects/filmtiles/film.h"
#include "platform/angle.h"
#include "platform/blend.h"
#include "platform/parallel.h"

namespace filmtiles {
namespace {

inline constexpr float kPi = 3.14159265358979323846f;

// trunc(v x 65536), the product in double; wrapped into 32 bits as the
// map's arithmetic wraps (frames a few thousand pixels wide reach it only
// far outside the frame).
int32_t fixed(float v) {
  const auto whole = static_cast<int64_t>(static_cast<double>(v) * 65536.0);
  return static_cast<int32_t>(static_cast<uint32_t>(whole));
}

// The integer part of a 32-bit 16.16 position, wrapped into 0 .. n - 1 by a
// floor remainder: -1 reads n - 1.
inline int64_t wrapped(uint32_t position, int64_t n) {
  const int64_t whole = static_cast<int32_t>(position) >> 16;
  if (whole >= 0 && whole < n) return whole;
  const int64_t r = whole % n;
  return r < 0 ? r + n : r;
}

inline constexpr int64_t kChunk = 256;  // pixels gathered at a time

template <int Bpp>
void resampleEye(const EyeImages& eye, const FrameShape& f, const Grid& g, const TileMap& map, int32_t feed) {
  const int64_t w = f.width, h = f.height, tw = tilePixels(g.tileW), th = tilePixels(g.tileH);
  const int64_t nx = ((static_cast<uint32_t>(w) << 16) - g.tileW) >> 16;
  const int64_t ny = f.bottomUp ? 0 : ((static_cast<uint32_t>(h) << 16) - g.tileH) >> 16;
  const platform::U16x8 weight = platform::U16x8{} + static_cast<uint16_t>(feed);
  platform::parallelFor(0, th, tw * Bpp * 3, [&](int64_t r) {
    const auto row = static_cast<uint32_t>(r);
    uint32_t u = static_cast<uint32_t>(map.x0) + row * static_cast<uint32_t>(map.dxr);
    uint32_t v = static_cast<uint32_t>(map.y0) + row * static_cast<uint32_t>(map.dyr);
    uint8_t* slot = eye.mosaic + ((ny + r) * w + nx) * Bpp;
    alignas(16) uint8_t gathered[kChunk * Bpp];
    for (int64_t c0 = 0; c0 < tw; c0 += kChunk) {
      const int64_t n = std::min(kChunk, tw - c0);
      for (int64_t i = 0; i < n; ++i) {
        std::memcpy(gathered + i * Bpp, eye.input + (wrapped(v, h) * w + wrapped(u, w)) * Bpp, Bpp);
        u += static_cast<uint32_t>(map.dxc);
        v += static_cast<uint32_t>(map.dyc);
      }
      uint8_t* to = slot + c0 * Bpp;
      if (feed == 0) {
        std::memcpy(to, gathered, static_cast<std::size_t>(n * Bpp));
      } else {
        platform::blend256Row(to, gathered, to, weight, n * Bpp);
      }
      if constexpr (Bpp == 4) {
        for (int64_t i = 0; i < n; ++i) to[i * 4 + 3] = 255;
      }
    }
  });
}

}  // namespace

NewestTile newestTile(ParameterValues v, const FrameShape& f, const Grid& g, int32_t& wobbleState) {
  const float w = static_cast<float>(f.width), h = static_cast<float>(f.height);
  const float sx = (v[param::kScaleX] - 0.5f) * 4.0f + 1.0f;
  const float sy = (v[param::kScaleY] - 0.5f) * 4.0f + 1.0f;

  NewestTile tile{};
  // Upright frames turn the slider the other way.
  const float r = f.bottomUp ? v[param::kRotation] : 1.0f - v[param::kRotation];
  float a = (180.0f - 360.0f * r) * kPi / 180.0f;
  const float twoPi = 2.0f * kPi;
  a = platform::wrapAngle(a, twoPi);
  tile.angle = a;
  const float c = std::cos(a), s = std::sin(a);

  const float oy = f.bottomUp ? v[param::kOffsetY] * h : (1.0f - v[param::kOffsetY]) * h;
  const float k = w * 0.192f / 1920.0f;
  const float x1 = v[param::kOffsetX] * w + (v[param::kCtrXLeftEye] - 0.5f) * k;
  const float x2 = v[param::kOffsetX] * w + (v[param::kCtrXRightEye] - 0.5f) * k;

  int32_t shift = 0;
  if (wobbleState != 0) {
    wobbleState = 0;
  } else {
    shift = static_cast<int32_t>(20.0 * static_cast<double>(v[param::kWobble]));
    wobbleState = shift;
  }
  const float ws = static_cast<float>(shift);
  const float xm = ws - w * 0.5f * sx, xp = ws + w * 0.5f * sx;
  const float ym = ws - h * 0.5f * sy, yp = ws + h * 0.5f * sy;

  const float tileW = static_cast<float>(g.tileW >> 16), tileH = static_cast<float>(g.tileH >> 16);
  const auto mapFrom = [&](float xe) {
    struct Corner {
      float x, y;
    };
    const Corner tl{xe + c * xm + s * ym, oy - s * xm + c * ym};
    const Corner tr{xe + c * xp + s * ym, oy - s * xp + c * ym};
    const Corner bl{xe + c * xm + s * yp, oy - s * xm + c * yp};
    // The tile spans the floored tile size; its rows and columns run to the rounded one.
    return TileMap{fixed(tl.x),
                   fixed(tl.y),
                   fixed((tr.x - tl.x) / tileW),
                   fixed((tr.y - tl.y) / tileW),
                   fixed((bl.x - tl.x) / tileH),
                   fixed((bl.y - tl.y) / tileH)};
  };
  tile.eye1 = mapFrom(x1);
  tile.eye2 = mapFrom(x2);
  return tile;
}

void resampleNewest(const EyeImages& eye, const FrameShape& f, const Grid& g, const TileMap& map, int32_t feed) {
  if (f.bytesPerPixel == 4) return resampleEye<4>(eye, f, g, map, feed);
  if (f.bytesPerPixel == 3) resampleEye<3>(eye, f, g, map, feed);
}

}  // namespace filmtiles
