/*
 * Creates the echo loop's state behind obj.effect with both output frame sets, then, as a later
 * step, zeroes its rotation and wobble.
 */
#include "effects/echoloop/state.h"

#include "platform/buffer.h"

namespace echoloop {

int setupFrames(shell::PlugObj& obj) {
  auto* state = platform::create<EchoLoopState>();
  if (state == nullptr) return -1;
  obj.effect = state;
  return shell::allocateEffectFrames(state->previousOutput, obj) && shell::allocateEffectFrames(state->nextOutput, obj) ? 0 : -1;
}

int setupMotion(shell::PlugObj& obj) {
  EchoLoopState& state = stateOf(obj);
  state.angle = 0.0f;
  state.wobbleState = 0;
  return 0;
}

}  // namespace echoloop
