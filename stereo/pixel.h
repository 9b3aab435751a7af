#pragma once
// Byte arithmetic and the three pixel paths every split and combine routine
// works in. Pixels are blue, green, red (and alpha) in memory order.

#include <bit>
#include <cstdint>
#include <cstring>

namespace stereo {

// The luma weights of blue, green and red, in 1/16384.
inline constexpr int kLumaBlue = 4899, kLumaGreen = 9617, kLumaRed = 1869;

// (blue x 4899 >> 14) + (green x 9617 >> 14) + (red x 1869 >> 14), each
// product shifted on its own: white 254, pure blue 76, pure green 149, pure
// red 29. The luma key takes it of each byte halved.
constexpr int lumaOf(int blue, int green, int red) {
  return ((blue * kLumaBlue) >> 14) + ((green * kLumaGreen) >> 14) + ((red * kLumaRed) >> 14);
}

// lumaOf the first three bytes of a pixel, in memory order.
constexpr int pixelLuma(const uint8_t* p) { return lumaOf(p[0], p[1], p[2]); }

// ((C << 2) + L + R + U + D) >> 3, truncated: the weights sum to 8, so a
// flat area keeps its value and 255 stays 255.
constexpr uint8_t crossSmooth(unsigned c, unsigned l, unsigned r, unsigned u, unsigned d) {
  return static_cast<uint8_t>(((c << 2) + l + r + u + d) >> 3);
}

enum class PixelPath {
  None,  // a pixel size other than 3 or 4: nothing is written
  KeepAlpha,    // 4 bytes, alpha carried or combined
  OpaqueAlpha,  // 4 bytes, alpha written as 255
  ThreeBytes,   // 3 bytes
};

struct KeepAlphaPath {
  static constexpr int kBytes = 4;
  static constexpr bool kCarriesAlpha = true;
};
struct OpaqueAlphaPath {
  static constexpr int kBytes = 4;
  static constexpr bool kCarriesAlpha = false;
};
struct ThreeBytePath {
  static constexpr int kBytes = 3;
  static constexpr bool kCarriesAlpha = false;
};

// Calls fn with the path's tag type; no branch on the pixel size is left in
// the pixel loop the tag instantiates.
template <class Fn>
void withPath(PixelPath path, Fn&& fn) {
  switch (path) {
    case PixelPath::KeepAlpha: fn(KeepAlphaPath{}); break;
    case PixelPath::OpaqueAlpha: fn(OpaqueAlphaPath{}); break;
    case PixelPath::ThreeBytes: fn(ThreeBytePath{}); break;
    case PixelPath::None: break;
  }
}

// Copies n pixels: every byte on the alpha-keeping and 3-byte paths (one block); on the opaque path the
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

// Pixels on vectors. SSE2 has no byte shuffle, so 3-byte pixels are spread
// into 32-bit lanes with word shuffles and shifts, and the per-pixel
// arithmetic runs on the lanes the same way for both pixel sizes.
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));

// Pixels in a block: four vectors of four lanes.
inline constexpr int64_t kBlockPixels = 16;

// Sixteen consecutive pixels of a row, each in a 32-bit lane: bytes blue,
// green, red, alpha from the low end (alpha 0 for 3-byte pixels). 4-byte
// pixels stay in memory order, pixel 4g + k in lane k of lane[g]; 3-byte
// pixels come out of their words transposed, pixel 4g + k in lane g of
// lane[k]. Pixel-by-pixel arithmetic ignores the order; moves between
// columns use it.
struct PixelBlock {
  U32x4 lane[4];
};

namespace detail {

template <int a, int b, int c, int d>
inline U32x4 shuffle(U32x4 x, U32x4 y) {
#if defined(__clang__)
  return __builtin_shufflevector(x, y, a, b, c, d);
#else
  return __builtin_shuffle(x, y, U32x4{a, b, c, d});
#endif
}

inline U32x4 loadVector(const uint8_t* p) {
  U32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void storeVector(uint8_t* p, U32x4 v) { std::memcpy(p, &v, sizeof v); }

// Lane k of v[g] to lane g of v[k]; its own inverse.
inline void transpose(U32x4 (&v)[4]) {
  const U32x4 t0 = shuffle<0, 4, 1, 5>(v[0], v[1]), t1 = shuffle<0, 4, 1, 5>(v[2], v[3]);
  const U32x4 t2 = shuffle<2, 6, 3, 7>(v[0], v[1]), t3 = shuffle<2, 6, 3, 7>(v[2], v[3]);
  v[0] = shuffle<0, 1, 4, 5>(t0, t1);
  v[1] = shuffle<2, 3, 6, 7>(t0, t1);
  v[2] = shuffle<0, 1, 4, 5>(t2, t3);
  v[3] = shuffle<2, 3, 6, 7>(t2, t3);
}

}  // namespace detail

// Reads 16 x Path::kBytes bytes.
template <class Path>
inline PixelBlock loadBlock(const uint8_t* p) {
  using detail::shuffle;
  PixelBlock block;
  if constexpr (Path::kBytes == 4) {
    for (int g = 0; g < 4; ++g) block.lane[g] = detail::loadVector(p + 16 * g);
  } else {
    // Words 3g, 3g + 1, 3g + 2 hold pixels 4g to 4g + 3; gather each of the
    // three into a vector over g, one shuffle SSE2 has at a time.
    const U32x4 v0 = detail::loadVector(p), v1 = detail::loadVector(p + 16), v2 = detail::loadVector(p + 32);
    const U32x4 w0 = shuffle<0, 3, 4, 6>(v0, shuffle<2, 2, 5, 5>(v1, v2));
    const U32x4 w1 = shuffle<0, 2, 4, 6>(shuffle<1, 1, 4, 4>(v0, v1), shuffle<3, 3, 6, 6>(v1, v2));
    const U32x4 w2 = shuffle<0, 2, 4, 7>(shuffle<2, 2, 5, 5>(v0, v1), v2);
    block.lane[0] = w0 & 0xFFFFFF;
    block.lane[1] = (w0 >> 24) | ((w1 << 8) & 0xFFFF00);
    block.lane[2] = (w1 >> 16) | ((w2 << 16) & 0xFF0000);
    block.lane[3] = w2 >> 8;
  }
  return block;
}

// Writes 16 x Path::kBytes bytes; a 3-byte pixel drops its lane's top byte.
template <class Path>
inline void storeBlock(uint8_t* p, PixelBlock block) {
  using detail::shuffle;
  if constexpr (Path::kBytes == 4) {
    for (int g = 0; g < 4; ++g) detail::storeVector(p + 16 * g, block.lane[g]);
  } else {
    const U32x4* l = block.lane;
    const U32x4 w0 = (l[0] & 0xFFFFFF) | (l[1] << 24);
    const U32x4 w1 = ((l[1] & 0xFFFFFF) >> 8) | (l[2] << 16);
    const U32x4 w2 = ((l[2] & 0xFFFFFF) >> 16) | (l[3] << 8);
    detail::storeVector(p, shuffle<0, 2, 4, 6>(shuffle<0, 0, 4, 4>(w0, w1), shuffle<0, 0, 5, 5>(w2, w0)));
    detail::storeVector(p + 16, shuffle<0, 2, 4, 6>(shuffle<1, 1, 5, 5>(w1, w2), shuffle<2, 2, 6, 6>(w0, w1)));
    detail::storeVector(p + 32, shuffle<0, 2, 4, 6>(shuffle<2, 2, 7, 7>(w2, w0), shuffle<3, 3, 7, 7>(w1, w2)));
  }
}

// The high half of each 16-bit product: one SSE2 instruction, which the
// vector extensions have no operator for. The compiler finds it in a plain
// loop over arrays.
inline U16x8 mulHigh(U16x8 a, U16x8 b) {
  uint16_t x[8], y[8], r[8];
  std::memcpy(x, &a, sizeof x);
  std::memcpy(y, &b, sizeof y);
  for (int i = 0; i < 8; ++i) r[i] = static_cast<uint16_t>((uint32_t{x[i]} * y[i]) >> 16);
  U16x8 v;
  std::memcpy(&v, r, sizeof v);
  return v;
}

// a x b in 16 bits for lanes whose product stays below 2^16 (or whose low
// bits are all that is kept), without SSE2's missing 32-bit multiply.
inline U32x4 mul16(U32x4 a, U32x4 b) {
  return reinterpret_cast<U32x4>(reinterpret_cast<U16x8>(a) * reinterpret_cast<U16x8>(b));
}
inline U32x4 mul16(U32x4 a, uint16_t b) { return mul16(a, U32x4{} + b); }

// The terms of lumaOf the three low bytes of every lane, each byte halved
// first where `Halved` (the luma key's form): blue's plus green's in the low
// 16 bits of the lane, red's in the high. (b x 4 c) >> 16 is (b x c) >> 14,
// one high-half product per byte, blue and red side by side, then green.
// Always inlined: as a call of its own it tips the inliner off the block
// loops that use it.
template <bool Halved = false>
[[gnu::always_inline]] inline U16x8 lumaTerms(U32x4 pixels) {
  static_assert(4 * kLumaBlue < 65536 && 4 * kLumaGreen < 65536 && 4 * kLumaRed < 65536);
  constexpr uint16_t kBlue = 4 * kLumaBlue, kGreen = 4 * kLumaGreen, kRed = 4 * kLumaRed;
  constexpr U16x8 kBlueRed = {kBlue, kRed, kBlue, kRed, kBlue, kRed, kBlue, kRed};
  constexpr U16x8 kGreens = {kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen, kGreen};
  constexpr int kShift = Halved ? 1 : 0;
  constexpr uint32_t kByte = 0xFFu >> kShift;
  const U16x8 blueRed = reinterpret_cast<U16x8>((pixels >> kShift) & (kByte | kByte << 16));
  const U16x8 green = reinterpret_cast<U16x8>((pixels >> (8 + kShift)) & kByte);
  return mulHigh(blueRed, kBlueRed) + mulHigh(green, kGreens);
}

// lumaOf the three low bytes of every lane.
inline U32x4 lumas(U32x4 pixels) {
  const U32x4 terms = reinterpret_cast<U32x4>(lumaTerms(pixels));
  return (terms & 0xFFFF) + (terms >> 16);
}

// Sixteen bytes, one per pixel in memory order (a row of a grey map), as the
// lanes of a block in the path's order, and back; only the low byte of each
// lane goes back.
template <class Path>
inline PixelBlock spreadBytes(U32x4 bytes) {
  PixelBlock block;
  for (int k = 0; k < 4; ++k) block.lane[k] = (bytes >> (8 * k)) & 0xFF;
  if constexpr (Path::kBytes == 4) detail::transpose(block.lane);
  return block;
}
template <class Path>
inline U32x4 gatherBytes(PixelBlock block) {
  if constexpr (Path::kBytes == 4) detail::transpose(block.lane);
  const U32x4* l = block.lane;
  return (l[0] & 0xFF) | ((l[1] & 0xFF) << 8) | ((l[2] & 0xFF) << 16) | (l[3] << 24);
}

// A grey value of each lane (0 to 255) in blue, green and red: g x 257 is g
// in the two low bytes.
inline U32x4 greyPixels(U32x4 grey) { return mul16(grey, 257) | (grey << 16); }

// A pixel copied by `Path`: the opaque path writes alpha 255.
template <class Path>
inline U32x4 copied(U32x4 pixels) {
  if constexpr (Path::kBytes == 4 && !Path::kCarriesAlpha) return pixels | 0xFF000000u;
  else return pixels;
}

// The alpha byte of a pixel written by `Path` from a pixel whose alpha it
// carries.
template <class Path>
inline U32x4 alphaOf(U32x4 pixels) {
  if constexpr (Path::kCarriesAlpha) return pixels & 0xFF000000u;
  else if constexpr (Path::kBytes == 4) return U32x4{} | 0xFF000000u;
  else return U32x4{};
}

// The alpha byte of a pixel written by `Path` from the alpha it carries.
template <class Path>
inline U32x4 alphaBits(U32x4 alpha) {
  if constexpr (Path::kCarriesAlpha) return alpha << 24;
  else if constexpr (Path::kBytes == 4) return U32x4{} | 0xFF000000u;
  else return U32x4{};
}

}  // namespace stereo
