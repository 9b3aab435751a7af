#pragma once
// The two byte mixes, each once: a byte, eight bytes in 16-bit lanes, and a
// row eight bytes at a time. A row's weights are either an eight-lane
// pattern, byte j taking lane j % 8 (so 4-byte pixels from a pixel boundary
// put their alpha byte in lanes 3 and 7), or one weight per byte. A row's
// output may be either of its inputs: each eight bytes are read whole before
// they are written.

#include <cstdint>

#include "platform/lanes.h"

namespace platform {

// (a (256 - w) + b w) >> 8 = a + floor((b - a) w / 256), w 0 .. 256: a at 0,
// b at 256, rounded down; every term non-negative and below 2^16.
constexpr uint8_t blend256(uint32_t a, uint32_t b, uint32_t w) {
  return static_cast<uint8_t>((a * (256u - w) + b * w) >> 8);
}

inline U16x8 blend256(U16x8 a, U16x8 b, U16x8 w) { return (a * (256 - w) + b * w) >> 8; }

// The same with keep = 256 - w at hand, for lanes a caller holds from block to block.
inline U16x8 blend256(U16x8 a, U16x8 b, U16x8 w, U16x8 keep) { return (a * keep + b * w) >> 8; }

inline void blend256Row(uint8_t* out, const uint8_t* a, const uint8_t* b, U16x8 w, int64_t n) {
  const int64_t whole = n & ~int64_t{7};
  for (int64_t j = 0; j < whole; j += 8) store8(out + j, blend256(load8(a + j), load8(b + j), w));
  for (int64_t k = 0; k < (n & 7); ++k) out[whole + k] = blend256(a[whole + k], b[whole + k], w[k]);
}

inline void blend256Row(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* w, int64_t n) {
  const int64_t whole = n & ~int64_t{7};
  for (int64_t j = 0; j < whole; j += 8) store8(out + j, blend256(load8(a + j), load8(b + j), load8(w + j)));
  for (int64_t j = whole; j < n; ++j) out[j] = blend256(a[j], b[j], w[j]);
}

// round((a (255 - w) + b w) / 255), w 0 .. 255: a at 0, b at 255, never a
// tie (255 is odd). That is x / 255 for x = a (255 - w) + b w + 127, taken
// as (x + 1 + (x >> 8)) >> 8, exact for any x below 2^16 - 1 (x is at most 65152).
constexpr uint8_t mix255(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t x = a * (255u - w) + b * w + 127u;
  return static_cast<uint8_t>((x + 1u + (x >> 8)) >> 8);
}

inline U16x8 mix255(U16x8 a, U16x8 b, U16x8 w) {
  const U16x8 x = a * (255 - w) + b * w + 127;
  return (x + 1 + (x >> 8)) >> 8;
}

inline void mix255Row(uint8_t* out, const uint8_t* a, const uint8_t* b, U16x8 w, int64_t n) {
  const int64_t whole = n & ~int64_t{7};
  for (int64_t j = 0; j < whole; j += 8) store8(out + j, mix255(load8(a + j), load8(b + j), w));
  for (int64_t k = 0; k < (n & 7); ++k) out[whole + k] = mix255(a[whole + k], b[whole + k], w[k]);
}

inline void mix255Row(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint16_t* w, int64_t n) {
  const int64_t whole = n & ~int64_t{7};
  for (int64_t j = 0; j < whole; j += 8) store8(out + j, mix255(load8(a + j), load8(b + j), load8(w + j)));
  for (int64_t j = whole; j < n; ++j) out[j] = mix255(a[j], b[j], w[j]);
}

}  // namespace platform
