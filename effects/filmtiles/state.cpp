#include "effects/filmtiles/state.h"

#include "platform/buffer.h"

namespace filmtiles {

int setupMosaics(shell::PlugObj& obj) {
  auto* state = platform::create<FilmStripState>();
  if (state == nullptr) return -1;
  obj.effect = state;
  return shell::allocateEffectFrames(state->mosaics, obj) && shell::allocateEffectFrames(state->shown, obj) ? 0 : -1;
}

int setupGrid(shell::PlugObj& obj) {
  FilmStripState& state = stateOf(obj);
  state.previous = gridOf(2, 2, obj.frameWidth, obj.frameHeight);
  state.angle = 0.0f;
  state.wobbleState = 0;
  return 0;
}

void teardown(shell::PlugObj& obj) {
  auto* state = static_cast<FilmStripState*>(obj.effect);
  if (state == nullptr) return;
  shell::releaseEffectFrames(state->mosaics);
  shell::releaseEffectFrames(state->shown);
  platform::destroy(state);
  obj.effect = nullptr;
}

}  // namespace filmtiles
