#pragma once
// One luma-key frame on both eyes: each eye's keyed zoom, then its mix over
// the input by "Displacement" (doMix), a row at a time.

#include <cstdint>

#include "effects/lumakey/keyed.h"
#include "effects/lumakey/state.h"
#include "shell/frame.h"

namespace lumakey {

// The eyes hold the instance's frame size and the state's pixel size.
void runEffect(LumaKeyState& state, ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height);

}  // namespace lumakey
