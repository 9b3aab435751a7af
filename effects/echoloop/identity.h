#pragma once
#include "shell/identity.h"

namespace echoloop {

inline constexpr shell::Identity kEchoLoop1Identity{
    .uniqueId = shell::fourCC("Wup6"),
    .name = "Qov3DEchoLoop1",
    .minorVersion = 940,
    .description = "Input feedback effect, makes video vibrate/stream",
    .about = "Qov3DEchoLoop1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .capability24Bit = 0,
};
static_assert(shell::validIdentity(kEchoLoop1Identity));

inline constexpr shell::StereoDefaults kEchoLoopStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

}  // namespace echoloop
