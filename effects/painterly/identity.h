#pragma once
#include "shell/identity.h"

namespace painterly {

// Built on the earlier shell: its about text has no blank before the dash, and
// it does not advertise 24-bit video although it processes it.
inline constexpr shell::Identity kBrushes1Identity{
    .uniqueId = shell::fourCC("wupb"),
    .name = "Qov3DBrushes1",
    .minorVersion = 951,
    .description = "Painterly style processing of input - different version 2",
    .about = "Qov3DBrushes1- Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 31,
    .capability24Bit = 0,
};
static_assert(shell::validIdentity(kBrushes1Identity));

inline constexpr shell::StereoDefaults kBrushesStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.0f, .ctrXRightEye = 1.0f};

}  // namespace painterly
