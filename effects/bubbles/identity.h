#pragma once
#include "shell/identity.h"

namespace bubbles {

inline constexpr shell::Identity kBubbles1Identity{
    .uniqueId = shell::fourCC("wv01"),
    .name = "Qov3DBubbles1",
    .minorVersion = 921,
    .description = "Revisit the lens effect of a classic demo production with lens blobs, now also "
                   "with 3D processing!",
    .about = "Qov3DBubbles1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
static_assert(shell::validIdentity(kBubbles1Identity));

inline constexpr shell::StereoDefaults kBubblesStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

}  // namespace bubbles
