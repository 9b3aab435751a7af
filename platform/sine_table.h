#pragma once
// The fixed-point sine and cosine table the effects share. It depends on
// nothing, so a library builds it once, on first use, and every instance
// reads the same one: creating an instance costs no trigonometry.

#include <cstdint>

namespace platform {

// 16.16 fixed-point sine and cosine of 2 pi i / 65536, truncated.
struct SinCosEntry {
  int32_t sinValue;
  int32_t cosValue;
};
inline constexpr int32_t kSinCosEntries = 65536;

// The whole table, built on the first call; safe from any thread.
const SinCosEntry* sinCosTable();

}  // namespace platform
