#pragma once
// The wormhole plug-in's maps, polar unwraps drawn by the morph render: the
// row follows the angle around the frame centre, each eye's column its
// distance from its own centre.

#include <cstdint>

#include "effects/morph/map.h"
#include "effects/morph/state.h"

namespace wormhole {

using morph::MapEntry;
using morph::MapInputs;

// The wormhole formulas of makeTwisterMap (full resolution) and
// makeTwisterMap4K (the quarter grid); the morph state's makeTwisterMap runs
// them in this deliverable.
extern const morph::MapBuilders kWormholeMapBuilders;

}  // namespace wormhole
