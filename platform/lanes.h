#pragma once
// Eight bytes widened to 16-bit lanes and back: room for a byte times a
// weight of up to 256 before the shift, and plain SSE2 code on any x86-64.
// Four bytes as one word and back: a 4-byte pixel at any address, or a
// 3-byte one with the next pixel's first byte on top.

#include <cstdint>
#include <cstring>

namespace platform {

using U16x8 = uint16_t __attribute__((vector_size(16)));
using U8x8 = uint8_t __attribute__((vector_size(8)));

inline U16x8 load8(const uint8_t* p) {
  U8x8 v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, U16x8);
}

inline U16x8 load8(const uint16_t* p) {
  U16x8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Each lane's low byte; lanes must already hold values of 0 to 255.
inline void store8(uint8_t* p, U16x8 v) {
  const U8x8 narrow = __builtin_convertvector(v, U8x8);
  std::memcpy(p, &narrow, sizeof narrow);
}

inline uint32_t load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store4(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace platform
