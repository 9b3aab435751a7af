#pragma once
// The morph plug-in's radial displacement maps: full resolution, and the
// quarter grid of frames larger than 4096 pixels.

#include <cstdint>

#include "effects/morph/map.h"
#include "effects/morph/state.h"

namespace morph {

// The builders for the render: `fields` of one map over its whole grid.
void buildTwisterFields(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields);
void buildTwisterFields4K(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields);

// One entry, as the builders compute it.
MapEntry twisterEntry(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column);
MapEntry twisterEntry4K(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column);

// n = 0: every map and the accumulators; 1 to 4: that target alone. Answer 0.
int makeTwisterMap(MorphState& state, const MapInputs& inputs, int32_t n);
int makeTwisterMap4K(MorphState& state, const MapInputs& inputs, int32_t n);

inline constexpr MapBuilders kMorphMapBuilders{buildTwisterFields, buildTwisterFields4K};

}  // namespace morph
