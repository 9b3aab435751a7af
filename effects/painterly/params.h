#pragma once
// Positions of the painterly parameters and the values a frame reads them as.

#include <cstdint>
#include <span>

namespace painterly {

namespace param {
inline constexpr uint32_t kDotScale = 0;
inline constexpr uint32_t kNumParticles = 1;
inline constexpr uint32_t kSpeed = 2;
inline constexpr uint32_t kDotSrcZoom = 3;  // the dot pass's six, then the input pass's six
inline constexpr uint32_t kInSrcZoom = 9;
inline constexpr uint32_t kInMul = 15;
inline constexpr uint32_t kInAmount = 16;
inline constexpr uint32_t kAngleX = 17;
inline constexpr uint32_t kAngleY = 18;
inline constexpr uint32_t kAngleZ = 19;
inline constexpr uint32_t kAlphaMode = 20;
inline constexpr uint32_t kFeedback = 21;
inline constexpr uint32_t kMode = 22;
inline constexpr uint32_t kNoiseLevel = 23;
inline constexpr uint32_t kNoiseAMode = 24;
inline constexpr uint32_t kCtrXLeftEye = 27;
inline constexpr uint32_t kCtrXRightEye = 28;
inline constexpr uint32_t kCount = 31;
}  // namespace param

// A luma pass's six rows, in table order, from its first.
namespace lumaRow {
inline constexpr uint32_t kZoom = 0;
inline constexpr uint32_t kValue = 1;
inline constexpr uint32_t kRange = 2;
inline constexpr uint32_t kAlphaMode = 3;
inline constexpr uint32_t kDisplace = 4;
inline constexpr uint32_t kRotation = 5;
}  // namespace lumaRow

// The clamped values of one frame.
using ParameterValues = std::span<const float, param::kCount>;

// trunc(2 x value) of a clamped value: 0 below one half, 1 from one half, 2
// only at 1.0.
constexpr int32_t threeWaySetting(float value) { return static_cast<int32_t>(2.0f * value); }

}  // namespace painterly
