#include "effects/lumakey/state.h"

#include <new>

#include "shell/eye_mix.h"

namespace lumakey {

int setupImages(shell::PlugObj& obj) {
  auto* state = new (std::nothrow) LumaKeyState{};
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
  delete state;
  obj.effect = nullptr;
}

void runLumaKey(LumaKeyState& state, ParameterValues v, const KeyEyes& eyes, int32_t width, int32_t height) {
  const KeySettings s = keySettings(v);
  const KeyGeometry g = keyGeometry(width, height, v[param::kCtrXLeftEye], v[param::kCtrXRightEye], s.depth);
  const platform::SinCosEntry rotation = state.sinCosTable[s.rotationIndex];
  uint8_t* const zoom[2] = {state.zoomEye1.get(), state.zoomEye2.get()};
  for (int e = 0; e < 2; ++e) keyedZoomRotate(eyes.input[e], zoom[e], state.bytesPerPixel, s, g, e, rotation);
  for (int e = 0; e < 2; ++e) {
    shell::doMix(eyes.output[e], eyes.input[e], zoom[e], width, height, state.bytesPerPixel, s.amount);
  }
}

}  // namespace lumakey
