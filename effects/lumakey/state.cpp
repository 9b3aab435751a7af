#include "effects/lumakey/state.h"

#include "platform/buffer.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"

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

void teardown(shell::PlugObj& obj) {
  auto* state = static_cast<LumaKeyState*>(obj.effect);
  if (state == nullptr) return;
  state->zoomEye1.reset();
  state->zoomEye2.reset();
  platform::destroy(state);
  obj.effect = nullptr;
}

void runLumaKey(LumaKeyState& state, ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height) {
  const KeySettings s = keySettings(v);
  const KeyGeometry g = keyGeometry(width, height, v[param::kCtrXLeftEye], v[param::kCtrXRightEye], s.depth);
  const platform::SinCosEntry rotation = state.sinCosTable[s.rotationIndex];
  const int32_t bpp = state.bytesPerPixel;
  const KeyedEye keyed[2] = {keyedEye(eyes.input[0], state.zoomEye1.get(), s, g, 0),
                             keyedEye(eyes.input[1], state.zoomEye2.get(), s, g, 1)};
  // Each eye's zoom row is mixed while it is still in the cache: the mix of a
  // pixel reads only that pixel of the input and of the zoom image.
  const int64_t rowBytes = int64_t{width} * bpp;
  platform::parallelFor(0, height, rowBytes * 8, [&](int64_t y) {
    for (int e = 0; e < 2; ++e) {
      keyedZoomRotate(keyed[e], bpp, s, g, rotation, y);
      const int64_t at = y * rowBytes;
      shell::doMix(eyes.output[e] + at, eyes.input[e] + at, keyed[e].zoom + at, width, 1, bpp, s.amount);
    }
  });
}

}  // namespace lumakey
