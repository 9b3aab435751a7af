#pragma once
// What tells the two time-scratch deliverables apart, as types chosen once per
// frame. Qov3DScratch2 reaches back in time and shifts a pixel only where its
// brightness falls inside a window; Qov3DScratch1 does both for every pixel,
// its shift's brightness term four times larger.

#include <cstdint>

namespace timescratch {

struct Variation2 {  // Qov3DScratch2
  static constexpr bool kWindows = true;
  static constexpr int32_t kInnerShift = 8;
  // Parameter rows.
  static constexpr uint32_t kWarpMin = 0;
  static constexpr uint32_t kWarpMax = 1;
  static constexpr uint32_t kWarpMiddle = 2;
  static constexpr uint32_t kWarpRange = 3;
  static constexpr uint32_t kLumaTimeWarp = 4;
  static constexpr uint32_t kLumaMiddle = 5;
  static constexpr uint32_t kLumaRange = 6;
  static constexpr uint32_t kMinChange = 7;
  static constexpr uint32_t kMaxChange = 8;
  static constexpr uint32_t kTimeSmooth = 9;
  static constexpr uint32_t kBufferSmooth = 10;
  static constexpr uint32_t kCtrXLeftEye = 13;
  static constexpr uint32_t kCtrXRightEye = 14;
  static constexpr uint32_t kCount = 17;
};

struct Variation1 {  // Qov3DScratch1
  static constexpr bool kWindows = false;
  static constexpr int32_t kInnerShift = 6;
  static constexpr uint32_t kWarpMin = 0;  // "Time Warp Min"
  static constexpr uint32_t kWarpMax = 1;  // "Time Warp Max"
  static constexpr uint32_t kLumaTimeWarp = 2;
  static constexpr uint32_t kMinChange = 3;
  static constexpr uint32_t kMaxChange = 4;
  static constexpr uint32_t kTimeSmooth = 5;
  static constexpr uint32_t kBufferSmooth = 6;
  static constexpr uint32_t kCtrXLeftEye = 9;
  static constexpr uint32_t kCtrXRightEye = 10;
  static constexpr uint32_t kCount = 13;
};

}  // namespace timescratch
