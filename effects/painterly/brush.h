#pragma once
// The soft round dot every particle stamps: 256 x 256 texels of a raised
// cosine of peak 320 clipped at 255, 0 outside a radius of 128 about texel
// (128, 128). It depends on nothing, so a library builds it once.

#include <array>
#include <cstdint>

namespace painterly {

inline constexpr int32_t kBrushSide = 256;

// The columns from first to last hold every non-zero texel of a row; empty
// (first > last) for a row with none.
struct BrushSpan {
  int32_t first;
  int32_t last;
};

struct BrushTable {
  std::array<uint8_t, kBrushSide * kBrushSide> texels;  // [row x 256 + column]
  std::array<BrushSpan, kBrushSide> spans;
};

// The whole table, built on the first call; safe from any thread.
const BrushTable& brushTable();

}  // namespace painterly
