#pragma once
#include "shell/identity.h"

namespace filmtiles {

inline constexpr shell::Identity kSprocket1Identity{
    .uniqueId = shell::fourCC("wup7"),
    .name = "Qov3DSprocket1",
    .minorVersion = 979,
    .description = "Advanced Filmstrip effect (delayed input) with per frame zoom/stretch/offset++, "
                   "does not add 3D but works for 3D In=>Out.",
    .about = "Qov3DSprocket1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 18,
    .capability24Bit = 0,
};
static_assert(shell::validIdentity(kSprocket1Identity));

inline constexpr shell::StereoDefaults kSprocketStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

}  // namespace filmtiles
