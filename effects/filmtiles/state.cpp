/*
 * Sets up the film strip's instance state in two halves: first the state with its two per-eye
 * frame sets, then a recorded 2 by 2 grid with no rotation or wobble.
 */
#include "effects/filmtiles/state.h"

#include "platform/buffer.h"

namespace filmtiles {

int setupMosaics(shell::PlugObj& obj) {
  auto* state = platform::create<FilmStripState>();
  if (state == nullptr) return -1;
  obj.effect = state;
  // Setup succeeds only if both frame sets allocate; when the first fails, && skips the second.
  return shell::allocateEffectFrames(state->mosaics, obj) && shell::allocateEffectFrames(state->shown, obj) ? 0 : -1;
}

int setupGrid(shell::PlugObj& obj) {
  FilmStripState& state = stateOf(obj);
  state.previous = gridOf(2, 2, obj.frameWidth, obj.frameHeight);
  state.angle = 0.0f;
  state.wobbleState = 0;
  return 0;
}

}  // namespace filmtiles
