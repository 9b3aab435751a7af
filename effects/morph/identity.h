#pragma once
#include "shell/identity.h"

namespace morph {

inline constexpr shell::Identity kMorph1Identity{
    .uniqueId = shell::fourCC("WupA"),
    .name = "Qov3DMorph1",
    .minorVersion = 873,
    .description = "Semi-fixed displacement map morphing whole input (Note: not a general fisheye lens)",
    .about = "Qov3DMorph1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 19,
};
static_assert(shell::validIdentity(kMorph1Identity));

inline constexpr shell::StereoDefaults kMorphStereoDefaults{
    .hasFxAmount = true, .outputType = 0.0f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

}  // namespace morph
