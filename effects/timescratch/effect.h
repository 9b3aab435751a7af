#pragma once
// One time-scratch frame on both eyes: the ring moves on, this frame's input
// eyes go into the newest slot, and every output pixel is read from the slot
// and the column its input pixel's brightness picks.

#include <cstdint>
#include <span>

#include "effects/timescratch/state.h"

namespace timescratch {

struct EyeBuffers {
  const uint8_t* in1;  // the converted input eyes, W x H pixels each
  const uint8_t* in2;
  uint8_t* out1;  // written whole, never read
  uint8_t* out2;
};

// Answers 0, or -1 with nothing changed when the pixel size is not the one
// the history frames were made for (3 or 4 bytes).
template <class V>
[[nodiscard]] int runEffect(ScratchState& state, std::span<const float, V::kCount> values, int32_t bytesPerPixel,
                            const EyeBuffers& eyes);

}  // namespace timescratch
