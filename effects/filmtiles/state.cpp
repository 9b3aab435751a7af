#include "effects/filmtiles/state.h"

#include "platform/buffer.h"
#include "platform/parallel.h"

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

void runEffect(FilmStripState& state, ParameterValues v, const FrameShape& f, const EyeImages& eye1,
               const EyeImages& eye2) {
  if (gridFits(f.width, f.height)) {
    const Grid grid = gridOf(tileCount(v[param::kCountX], f.width), tileCount(v[param::kCountY], f.height),
                             f.width, f.height);
    if (grid.countX != state.previous.countX || grid.countY != state.previous.countY) {
      relayout(eye1, f, state.previous, grid);
      relayout(eye2, f, state.previous, grid);
    }
    state.previous = grid;
    const int32_t feed = feedWeight(v[param::kFeedBlend]);
    const bool flipH = flipOn(v[param::kFlipH]), flipV = flipOn(v[param::kFlipV]);
    advance(eye1, f, grid, feed, flipH, flipV);
    advance(eye2, f, grid, feed, flipH, flipV);
    const NewestTile tile = newestTile(v, f, grid, state.wobbleState);
    state.angle = tile.angle;
    resampleNewest(eye1, f, grid, tile.eye1, feed);
    resampleNewest(eye2, f, grid, tile.eye2, feed);
  }
  // One read of each mosaic for both copies.
  const auto bytes = static_cast<std::size_t>(platform::byteCount(f.width, f.height, f.bytesPerPixel));
  for (const EyeImages* eye : {&eye1, &eye2}) {
    void* const copies[2] = {eye->shown, eye->output};
    platform::parallelCopy(eye->mosaic, copies, 2, bytes);
  }
}

}  // namespace filmtiles
