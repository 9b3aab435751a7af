#pragma once
#include "shell/identity.h"

namespace lumakey {

inline constexpr shell::Identity kGlowPull1Identity{
    .uniqueId = shell::fourCC("wup1"),
    .name = "Qov3DGlowPull1",
    .minorVersion = 934,
    .description = "Anaglyph effect: stereo-3D displacement derrived from brightness of input data",
    .about = "Qov3DGlowPull1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 12,
};
static_assert(shell::validIdentity(kGlowPull1Identity));

inline constexpr shell::StereoDefaults kGlowPullStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

}  // namespace lumakey
