#pragma once
#include "shell/identity.h"

namespace sinewarp {

inline constexpr const char* kRippleDescription = "Input waved with ripple-algorithm - variation 3";

// The sine-wave family swaps the output eyes below one half, so its default swaps.
inline constexpr shell::Identity kRipple1Identity{
    .uniqueId = shell::fourCC("WupD"),
    .name = "Qov3DRipple1",
    .minorVersion = 982,
    .description = kRippleDescription,
    .about = "Qov3DRipple1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
inline constexpr shell::Identity kRipple2Identity{
    .uniqueId = shell::fourCC("WupE"),
    .name = "Qov3DRipple2",
    .minorVersion = 981,
    .description = kRippleDescription,
    .about = "Qov3DRipple2 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
inline constexpr shell::Identity kRipple3Identity{
    .uniqueId = shell::fourCC("WupC"),
    .name = "Qov3DRipple3",
    .minorVersion = 979,
    .description = kRippleDescription,
    .about = "Qov3DRipple3 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
static_assert(shell::validIdentity(kRipple1Identity) && shell::validIdentity(kRipple2Identity) &&
              shell::validIdentity(kRipple3Identity));

inline constexpr shell::StereoDefaults kRippleStereoDefaults{
    .hasFxAmount = true, .outputType = 0.03f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

}  // namespace sinewarp
