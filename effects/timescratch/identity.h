#pragma once
#include "shell/identity.h"

namespace timescratch {

inline constexpr const char* kScratchDescription =
    "Scratch the video input in time with a history buffer, with some added optional "
    "experimental twists - variation 2";

inline constexpr shell::Identity kScratch1Identity{
    .uniqueId = shell::fourCC("wupa"),
    .name = "Qov3DScratch1",
    .minorVersion = 995,
    .description = kScratchDescription,
    .about = "Qov3DScratch1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 13,
};
inline constexpr shell::Identity kScratch2Identity{
    .uniqueId = shell::fourCC("wup9"),
    .name = "Qov3DScratch2",
    .minorVersion = 985,
    .description = kScratchDescription,
    .about = "Qov3DScratch2 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 17,
};
static_assert(shell::validIdentity(kScratch1Identity) && shell::validIdentity(kScratch2Identity));

inline constexpr shell::StereoDefaults kScratchStereoDefaults{
    .hasFxAmount = false, .outputType = 0.03f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

}  // namespace timescratch
