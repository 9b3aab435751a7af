/*
 * Allocates both zeroed frames at the instance's size and bit depth; the second is tried even when
 * the first fails.
 */
#include "shell/effect_frames.h"

namespace shell {

bool allocateEffectFrames(EffectFrames& frames, const PlugObj& obj) {
  const int64_t bytes = platform::byteCount(obj.frameWidth, obj.frameHeight, bytesPerPixelForBitDepth(obj.bitDepth));
  frames.first = platform::allocateZeroed<uint8_t>(bytes);
  frames.second = platform::allocateZeroed<uint8_t>(bytes);
  return frames.first != nullptr && frames.second != nullptr;
}

}  // namespace shell
