#pragma once
// Byte arithmetic and the three pixel paths every split and combine routine
// works in. Pixels are blue, green, red (and alpha) in memory order.

#include <bit>
#include <cstdint>
#include <cstring>

namespace stereo {

// (b0 x 4899 >> 14) + (b1 x 9617 >> 14) + (b2 x 1869 >> 14), each product
// shifted on its own: white 254, pure blue 76, pure green 149, pure red 29.
constexpr int pixelLuma(const uint8_t* p) {
  return ((p[0] * 4899) >> 14) + ((p[1] * 9617) >> 14) + ((p[2] * 1869) >> 14);
}

// ((C << 2) + L + R + U + D) >> 3, truncated: the weights sum to 8, so a
// flat area keeps its value and 255 stays 255.
constexpr uint8_t crossSmooth(unsigned c, unsigned l, unsigned r, unsigned u, unsigned d) {
  return static_cast<uint8_t>(((c << 2) + l + r + u + d) >> 3);
}

enum class PixelPath {
  None,  // a pixel size other than 3 or 4: nothing is written
  A,     // 4 bytes, alpha carried or combined
  B,     // 4 bytes, alpha written as 255
  C,     // 3 bytes
};

struct PathA {
  static constexpr int kBytes = 4;
  static constexpr bool kCarriesAlpha = true;
};
struct PathB {
  static constexpr int kBytes = 4;
  static constexpr bool kCarriesAlpha = false;
};
struct PathC {
  static constexpr int kBytes = 3;
  static constexpr bool kCarriesAlpha = false;
};

// Calls fn with the path's tag type; no branch on the pixel size is left in
// the pixel loop the tag instantiates.
template <class Fn>
void withPath(PixelPath path, Fn&& fn) {
  switch (path) {
    case PixelPath::A: fn(PathA{}); break;
    case PixelPath::B: fn(PathB{}); break;
    case PixelPath::C: fn(PathC{}); break;
    case PixelPath::None: break;
  }
}

// Copies n pixels: every byte on paths A and C (one block); on path B the
// colours with alpha 255, a word per pixel with the fourth byte set.
template <class Path>
inline void copyPixels(uint8_t* d, const uint8_t* s, int64_t n) {
  if constexpr (Path::kBytes == 4 && !Path::kCarriesAlpha) {
    constexpr uint32_t kAlpha = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
    for (int64_t i = 0; i < n; ++i) {
      uint32_t v;
      std::memcpy(&v, s + i * 4, 4);
      v |= kAlpha;
      std::memcpy(d + i * 4, &v, 4);
    }
  } else {
    std::memcpy(d, s, static_cast<std::size_t>(n) * Path::kBytes);
  }
}

// Writes a grey value into the three colour bytes and, on 4-byte paths, alpha.
template <class Path>
inline void writeGrey(uint8_t* d, uint8_t grey, uint8_t alpha) {
  d[0] = grey;
  d[1] = grey;
  d[2] = grey;
  if constexpr (Path::kBytes == 4) d[3] = alpha;
}

}  // namespace stereo
