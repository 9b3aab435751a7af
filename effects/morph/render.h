#pragma once
// The morph render's steps: the target "Twister Map" selects, the morph step
// toward it, the shading and the lookups that scroll and tile the view.

#include <cstdint>

namespace morph {

// Target 1 up to 0.25, 2 above, 3 above 0.5, 4 above 0.75.
constexpr int selectTarget(float twisterMap) {
  int target = 1;
  if (twisterMap > 0.25f) target = 2;
  if (twisterMap > 0.5f) target = 3;
  if (twisterMap > 0.75f) target = 4;
  return target;
}

// cur + ((t - cur) x weight >> 8): rounds toward minus infinity and stays
// between cur and t. The product is 64-bit so that large grids cannot overflow.
constexpr int32_t morphStep(int32_t current, int32_t target, int32_t weight) {
  return static_cast<int32_t>(current + (((int64_t{target} - current) * weight) >> 8));
}

// ((shade x strength) >> 8) - strength + 255, clamped at 0 so that a negative
// shade darkens instead of wrapping dark bytes to light ones.
constexpr int32_t shadeFactor(int32_t shade, int32_t strength) {
  const int32_t f = ((shade * strength) >> 8) - strength + 255;
  return f < 0 ? 0 : f;
}

// A byte shaded by factor f in 0..255: (byte x f) >> 8.
constexpr uint8_t shadeByte(uint8_t byte, int32_t factor) { return static_cast<uint8_t>((byte * factor) >> 8); }

// A frame's lookup of 4 x period cells: cell k is wrap table `tableIndex`'s
// entry, floor(k x (tableIndex + 1) / 4) mod period, plus trunc(offset),
// corrected once into [0, period). The wrap tables are not kept: walking one
// costs an addition and a comparison per cell, as reading it would.
void fillLookup(int32_t* lookup, int32_t tableIndex, int32_t period, double offset);

}  // namespace morph
