#pragma once
// The two effect frames that the feedback deliverables (echo loop, film strip,
// camera shake) keep as the first fields of their effect state, and the one
// set-up step they share. The state's destructor releases them.

#include <cstdint>

#include "platform/buffer.h"
#include "shell/instance.h"

namespace shell {

struct EffectFrames {
  platform::Buffer<uint8_t> first;
  platform::Buffer<uint8_t> second;
};

// Both frames zero-filled at the instance's frame size; false, with what was
// taken kept for the teardown to release, when the memory cannot be had.
[[nodiscard]] bool allocateEffectFrames(EffectFrames& frames, const PlugObj& obj);

}  // namespace shell
