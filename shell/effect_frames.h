#pragma once
// The two effect frames that the feedback deliverables (echo loop, film strip,
// camera shake) keep as the first fields of their effect state, and the one
// teardown step they share.

#include <cstdint>

#include "platform/buffer.h"

namespace shell {

struct EffectFrames {
  platform::Buffer<uint8_t> first;
  platform::Buffer<uint8_t> second;
};

// Releases the first frame and then the second; both are null afterwards.
// A pair the set-up never filled is released all the same.
void releaseEffectFrames(EffectFrames& frames);

}  // namespace shell
