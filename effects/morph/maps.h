#pragma once
// The morph plug-in's radial displacement maps: full resolution, and the
// quarter grid of frames larger than 4096 pixels.

#include <cstdint>

#include "effects/morph/map.h"
#include "effects/morph/state.h"

namespace morph {

// n = 0: every map and the accumulators; 1 to 4: that target alone. Answer 0.
int makeTwisterMap(MorphState& state, const MapInputs& inputs, int32_t n);
int makeTwisterMap4K(MorphState& state, const MapInputs& inputs, int32_t n);

// The two calls above, and the field builders and entries they run.
extern const MapBuilders kMorphMapBuilders;

}  // namespace morph
