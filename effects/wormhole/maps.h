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

void buildTwisterFields(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields);
void buildTwisterFields4K(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields);

MapEntry twisterEntry(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column);
MapEntry twisterEntry4K(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column);

int makeTwisterMap(morph::MorphState& state, const MapInputs& inputs, int32_t n);
int makeTwisterMap4K(morph::MorphState& state, const MapInputs& inputs, int32_t n);

inline constexpr morph::MapBuilders kWormholeMapBuilders{buildTwisterFields, buildTwisterFields4K};

}  // namespace wormhole
