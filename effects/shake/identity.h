#pragma once
#include "shell/identity.h"

namespace shake {

inline constexpr shell::Identity kJitter1Identity{
    .uniqueId = shell::fourCC("wup5"),
    .name = "Qov3DJitter1",
    .minorVersion = 952,
    .description = "Camera Shake: Scales and rotates image, making sure what is seen always is "
                   "within the input and no edges are visible. This plugin is for 3D processing.",
    .about = "Qov3DJitter1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 19,
    .parameterType = 0xFFFFFFFFu,
};
static_assert(shell::validIdentity(kJitter1Identity));

inline constexpr shell::StereoDefaults kJitterStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

}  // namespace shake
