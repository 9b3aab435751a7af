#pragma once
// Per-instance parameter slots.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace shell {

struct ParamSlot {
  float value;
  char display[16];
};

inline constexpr uint32_t kMaxParameters = 32;

// getParameterDisplay: 16 spaces, then the value's "%f" text and its zero byte
// from the first byte. A text longer than 15 characters is cut to 15 so the
// zero byte still fits.
void formatParameterDisplay(ParamSlot& slot);

// The per-frame clamp to [0, 1] (min with 1, then max with 0); not-a-number
// becomes 0 so layout indices are always defined.
inline float clampParameter(float value) {
  if (std::isnan(value)) return 0.0f;
  return std::max(0.0f, std::min(1.0f, value));
}

}  // namespace shell
