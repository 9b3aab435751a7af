// Along a row the two source coordinates are tracked as 16.16 positions
// modulo the frame's sides, from one true remainder per row: no division per
// pixel. The row's source pixels are found chunk by chunk, once for both
// eyes, and each variant is its own loop: pixel size, blur and alpha are
// settled before the first pixel.

#include "effects/shake/warp.h"

#include <algorithm>
#include <cstring>

#include "platform/blend.h"
#include "platform/lanes.h"
#include "platform/parallel.h"

namespace shake {
namespace {

using platform::load4;
using platform::store4;

inline constexpr int64_t kChunk = 256;  // pixels at a time

// A 16.16 coordinate modulo the side n x 65536: its integer part is the
// coordinate reduced modulo n. Steps are reduced once into [0, side), so
// one subtraction keeps the position there.
struct Tracked {
  int64_t position;
  int64_t step;
  int64_t side;
  Tracked(int64_t start, int64_t by, int64_t n)
      : position(wrapInto(start, n << 16)), step(wrapInto(by, n << 16)), side(n << 16) {}
  int64_t whole() const { return position >> 16; }
  void advance() {
    position += step;
    position -= position >= side ? side : 0;
  }
};

template <int Bpp, bool Blur, bool Opaque>
void warpRow(std::span<const WarpEye> eyes, const int64_t* shifts, int64_t w, int64_t h, const ShakeMap& m,
             int64_t r, uint16_t blur) {
  Tracked u(m.startU + r * m.duy, m.dux, w);
  Tracked v(m.startV + r * m.dvy, m.dvx, h);
  const int64_t at = r * w * Bpp;
  int64_t column[kChunk];
  int64_t rowStart[kChunk];
  alignas(16) uint8_t src[kChunk * Bpp];
  alignas(16) uint8_t prev[kChunk * Bpp];
  alignas(16) uint8_t mixed[kChunk * Bpp];
  for (int64_t c0 = 0; c0 < w; c0 += kChunk) {
    const int64_t n = std::min(kChunk, w - c0);
    for (int64_t i = 0; i < n; ++i) {
      column[i] = u.whole();
      rowStart[i] = v.whole() * w;
      u.advance();
      v.advance();
    }
    for (std::size_t e = 0; e < eyes.size(); ++e) {
      const WarpEye& eye = eyes[e];
      const int64_t shift = shifts[e];
      uint8_t* out = eye.output + at + c0 * Bpp;
      uint8_t* kept = eye.kept + at + c0 * Bpp;
      const auto source = [&](int64_t i) {
        int64_t c = column[i] + shift;
        c -= c >= w ? w : 0;
        return (rowStart[i] + c) * Bpp;
      };
      if constexpr (!Blur) {
        for (int64_t i = 0; i < n; ++i) {
          const uint8_t* from = eye.input + source(i);
          if constexpr (Bpp == 4) {
            const uint32_t pixel = Opaque ? load4(from) | 0xFF000000u : load4(from);
            store4(out + i * 4, pixel);
            store4(kept + i * 4, pixel);
          } else {
            std::memcpy(out + i * 3, from, 3);
            std::memcpy(kept + i * 3, from, 3);
          }
        }
      } else {
        for (int64_t i = 0; i < n; ++i) {
          const int64_t s = source(i);
          std::memcpy(src + i * Bpp, eye.input + s, Bpp);
          std::memcpy(prev + i * Bpp, eye.previous + s, Bpp);
        }
        platform::blend256Row(mixed, src, prev, platform::U16x8{} + blur, n * Bpp);
        if constexpr (Opaque) {
          for (int64_t i = 0; i < n; ++i) mixed[i * 4 + 3] = 255;
        }
        const auto bytes = static_cast<std::size_t>(n * Bpp);
        std::memcpy(out, mixed, bytes);
        std::memcpy(kept, mixed, bytes);
      }
    }
  }
}

template <int Bpp, bool Blur, bool Opaque>
void warpRows(std::span<const WarpEye> eyes, int32_t width, int32_t height, const ShakeMap& m, int32_t blur) {
  const int64_t w = width, h = height;
  int64_t shifts[2] = {0, 0};
  const std::size_t count = std::min<std::size_t>(eyes.size(), 2);
  for (std::size_t e = 0; e < count; ++e) shifts[e] = wrapInto(eyes[e].shift, w);
  const int64_t bytesPerRow = w * Bpp * (Blur ? 4 : 3) * static_cast<int64_t>(count);
  platform::parallelFor(0, h, bytesPerRow, [&](int64_t r) {
    warpRow<Bpp, Blur, Opaque>(eyes.first(count), shifts, w, h, m, r, static_cast<uint16_t>(blur));
  });
}

}  // namespace

void shakenWarp(std::span<const WarpEye> eyes, int32_t width, int32_t height, const ShakeMap& map,
                const WarpSettings& settings) {
  if (width <= 0 || height <= 0) return;
  const bool blur = settings.blur >= 1;
  const int32_t weight = std::min(settings.blur, 255);
  const bool opaque = settings.alphaOn == 0;
  if (settings.bytesPerPixel == 4) {
    if (blur && !opaque) return warpRows<4, true, false>(eyes, width, height, map, weight);
    if (blur) return warpRows<4, true, true>(eyes, width, height, map, weight);
    if (!opaque) return warpRows<4, false, false>(eyes, width, height, map, 0);
    return warpRows<4, false, true>(eyes, width, height, map, 0);
  }
  if (settings.bytesPerPixel == 3) {
    if (blur) return warpRows<3, true, false>(eyes, width, height, map, weight);
    warpRows<3, false, false>(eyes, width, height, map, 0);
  }
}

}  // namespace shake
