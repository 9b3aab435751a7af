/*
 * Builds the shake state behind obj.effect with both output frame pairs, then puts all three
 * motion channels at rest; 0 means success, -1 failure.
 */
#include "effects/shake/state.h"

#include "platform/buffer.h"

namespace shake {

int setupFrames(shell::PlugObj& obj) {
  auto* state = platform::create<ShakeState>();
  if (state == nullptr) return -1;
  obj.effect = state;
  return shell::allocateEffectFrames(state->previousOutput, obj) && shell::allocateEffectFrames(state->nextOutput, obj) ? 0 : -1;
}

int setupChannels(shell::PlugObj& obj) {
  stateOf(obj).channels = {kRestingChannel, kRestingChannel, kRestingChannel};
  return 0;
}

}  // namespace shake
