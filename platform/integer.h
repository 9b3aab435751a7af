#pragma once
// Integers from arithmetic that is not bounded: positions projected or
// stepped past the frame.

#include <cstdint>
#include <limits>

namespace platform {

// trunc(v) held to the 32-bit range; NaN gives its lowest value. A plain
// conversion of a value outside the range has no defined result.
constexpr int64_t truncateSaturated(float v) {
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (!(v > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// floor(v / n)'s remainder, 0 .. n - 1, for either sign of v; n > 0.
constexpr int64_t wrapInto(int64_t v, int64_t n) {
  if (v >= 0 && v < n) return v;
  const int64_t r = v % n;
  return r < 0 ? r + n : r;
}

}  // namespace platform
