#pragma once
// Qov3DWormhole1: the morph plug-in's parameters, state and render with the
// wormhole maps.

#include "shell/deliverable.h"

namespace wormhole {

extern const shell::Deliverable kWormhole1Deliverable;

}  // namespace wormhole
