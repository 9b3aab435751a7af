#pragma once
// The morph plug-in's radial displacement maps: full resolution, and the
// quarter grid of frames larger than 4096 pixels.

#include <cstdint>

#include "effects/morph/map.h"
#include "effects/morph/state.h"

namespace morph {

// The morph formulas of makeTwisterMap (full resolution) and makeTwisterMap4K
// (the quarter grid); the state's makeTwisterMap runs them.
extern const MapBuilders kMorphMapBuilders;

}  // namespace morph
