#pragma once
// One time-scratch frame on both eyes: the ring moves on, this frame's input
// eyes go into the newest slot, and every output pixel is read from the slot
// and the column its input pixel's brightness picks.

#include <cstdint>
#include <span>

#include "effects/timescratch/state.h"
#include "shell/frame.h"

namespace timescratch {

// The eyes hold the state's frame size and pixel size.
template <class V>
void runEffect(ScratchState& state, std::span<const float, V::kCount> values, const shell::Eyes& eyes);

}  // namespace timescratch
