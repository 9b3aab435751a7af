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

// n = 0: every map and the accumulators; 1 to 4: that target alone. Answer 0.
int makeTwisterMap(morph::MorphState& state, const MapInputs& inputs, int32_t n);
int makeTwisterMap4K(morph::MorphState& state, const MapInputs& inputs, int32_t n);

// The two calls above, and the field builders and entries they run.
extern const morph::MapBuilders kWormholeMapBuilders;

}  // namespace wormhole
