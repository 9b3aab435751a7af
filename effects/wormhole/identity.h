#pragma once
#include "shell/identity.h"

namespace wormhole {

// The morph plug-in with wormhole maps: same parameters, its own identity.
inline constexpr shell::Identity kWormhole1Identity{
    .uniqueId = shell::fourCC("WupB"),
    .name = "Qov3DWormhole1",
    .minorVersion = 929,
    .description = "The ultimate kaleido-hypno, wormhole experience",
    .about = "Qov3DWormhole1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 19,
};
static_assert(shell::validIdentity(kWormhole1Identity));

}  // namespace wormhole
