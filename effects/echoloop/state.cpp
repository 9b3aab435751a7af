#include "effects/echoloop/state.h"

#include <new>

namespace echoloop {

int setupFrames(shell::PlugObj& obj) {
  auto* state = new (std::nothrow) EchoLoopState{};
  if (state == nullptr) return -1;
  obj.effect = state;
  const int64_t bytes =
      platform::byteCount(obj.frameWidth, obj.frameHeight, shell::bytesPerPixelForBitDepth(obj.bitDepth));
  state->previousOutput.first = platform::allocateZeroed<uint8_t>(bytes);
  state->previousOutput.second = platform::allocateZeroed<uint8_t>(bytes);
  return state->previousOutput.first != nullptr && state->previousOutput.second != nullptr ? 0 : -1;
}

int setupMotion(shell::PlugObj& obj) {
  EchoLoopState& state = stateOf(obj);
  state.angle = 0.0f;
  state.wobbleState = 0;
  return 0;
}

void teardown(shell::PlugObj& obj) {
  auto* state = static_cast<EchoLoopState*>(obj.effect);
  if (state == nullptr) return;
  shell::releaseEffectFrames(state->previousOutput);
  delete state;
  obj.effect = nullptr;
}

}  // namespace echoloop
