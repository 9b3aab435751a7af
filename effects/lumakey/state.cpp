/*
 * Builds the luma key's instance state in two halves: first the state with two zeroed zoom images
 * sized from the frame and bit depth, then the library's sine and cosine table.
 */
#include "effects/lumakey/state.h"

#include "platform/buffer.h"

namespace lumakey {

int setupImages(shell::PlugObj& obj) {
  auto* state = platform::create<LumaKeyState>();
  if (state == nullptr) return -1;
  obj.effect = state;
  state->bytesPerPixel = shell::bytesPerPixelForBitDepth(obj.bitDepth);
  const int64_t bytes = platform::byteCount(obj.frameWidth, obj.frameHeight, state->bytesPerPixel);
  state->zoomEye1 = platform::allocateZeroed<uint8_t>(bytes);
  state->zoomEye2 = platform::allocateZeroed<uint8_t>(bytes);
  return state->zoomEye1 == nullptr || state->zoomEye2 == nullptr ? -1 : 0;
}

int setupTable(shell::PlugObj& obj) {
  stateOf(obj).sinCosTable = platform::sinCosTable();
  return 0;
}

}  // namespace lumakey
