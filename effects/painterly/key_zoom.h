#pragma once
// The zoom of a luma key's band, shared by the painterly luma passes and the
// luma-key plug-in: pixels at luma distance 0 to R from the key are zoomed,
// by about Z at the key and by nothing at R.

#include <cstdint>

namespace painterly {

// R and Z truncate single-precision products of values in [0, 1]; no
// product here passes 2^26.
struct KeyZoom {
  int32_t range;         // R = 254 v + 1, 1 .. 255
  int32_t rangeInverse;  // I = 65536 / R
  int32_t zoom;          // Z = 1024 v, 0 .. 1024; 256 is scale 1
  int32_t base;          // R Z I
  int32_t slope;         // Z I
};

constexpr KeyZoom keyZoom(float rangeValue, float zoomValue) {
  KeyZoom k{};
  k.range = static_cast<int32_t>(254.0f * rangeValue) + 1;
  k.rangeInverse = 65536 / k.range;
  k.zoom = static_cast<int32_t>(1024.0f * zoomValue);
  k.base = k.range * k.zoom * k.rangeInverse;
  k.slope = k.zoom * k.rangeInverse;
  return k;
}

// (base - d slope) >> 16 at luma distance d (0 .. R): about Z at 0, exactly
// 0 at R.
constexpr int32_t zoomAt(const KeyZoom& k, int32_t d) { return (k.base - d * k.slope) >> 16; }

}  // namespace painterly
