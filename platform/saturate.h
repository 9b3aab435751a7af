#pragma once
// Float to integer where the float is not bounded: a plain conversion of a
// value outside the target range has no defined result.

#include <cstdint>
#include <limits>

namespace platform {

// trunc(v) held to the 32-bit range; NaN gives its lowest value.
constexpr int64_t truncateSaturated(float v) {
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (!(v > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace platform
