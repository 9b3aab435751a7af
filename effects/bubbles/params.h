#pragma once
// Positions of the lens-bubble parameters.

#include <array>
#include <cstdint>
#include <span>

namespace bubbles {

namespace param {
inline constexpr uint32_t kDrawSwitch = 0;
inline constexpr uint32_t kDotScale = 1;
inline constexpr uint32_t kLensStrength = 2;
inline constexpr uint32_t kSpeed = 3;
inline constexpr uint32_t kNumLenses = 4;
inline constexpr uint32_t kAngleX = 5;  // then Y and Z
inline constexpr uint32_t kOriginX = 8;
inline constexpr uint32_t kOriginY = 9;
inline constexpr uint32_t kOriginZ = 10;  // read by nothing: no output depends on it
inline constexpr uint32_t kTranslateX = 11;  // then Y and Z
inline constexpr uint32_t kProcessAlpha = 14;
inline constexpr uint32_t kCtrXLeftEye = 17;
inline constexpr uint32_t kCtrXRightEye = 18;
inline constexpr uint32_t kCount = 21;
}  // namespace param

// The clamped values of one frame.
using ParameterValues = std::span<const float, param::kCount>;
using Values = std::array<float, param::kCount>;

}  // namespace bubbles
