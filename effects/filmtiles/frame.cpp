/*
 * Runs one film-strip frame on both eyes. When the frame fits a 16.16 grid, it re-lays out the
 * mosaics if the tile counts changed, advances every tile, and resamples the newest tile from the
 * input. FilmStripState carries the grid and the wobble from frame to frame, so the re-layout must
 * see the previous grid before it is replaced. Every frame, whether it fits or not, ends by
 * copying each mosaic into its shown grid and its output eye.
 */
#include "effects/filmtiles/frame.h"

#include "effects/filmtiles/hooks.h"
#include "platform/buffer.h"
#include "platform/parallel.h"

namespace filmtiles {

void runEffect(FilmStripState& state, ParameterValues v, const FrameShape& f, const EyeImages& eye1,
               const EyeImages& eye2) {
  if (gridFits(f.width, f.height)) {
    const Grid grid = gridOf(tileCount(v[param::kCountX], f.width), tileCount(v[param::kCountY], f.height),
                             f.width, f.height);
    if (grid.countX != state.previous.countX || grid.countY != state.previous.countY) {
      relayout(eye1, f, state.previous, grid);
      relayout(eye2, f, state.previous, grid);
    }
    // Stored only after both re-layouts, which need the old grid as their source layout.
    state.previous = grid;
    const int32_t feed = feedWeight(v[param::kFeedBlend]);
    const bool flipH = flipOn(v[param::kFlipH]), flipV = flipOn(v[param::kFlipV]);
    advance(eye1, f, grid, feed, flipH, flipV);
    advance(eye2, f, grid, feed, flipH, flipV);
    // Called once for both eyes because it also moves state.wobbleState on.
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

int frameHook(const shell::FrameContext& frame) {
  FilmStripState& state = stateOf(frame);
  const shell::Eyes& eyes = frame.eyes;
  runEffect(state, frame.valuesOf<param::kCount>(),
            {frame.width, frame.height, frame.bytesPerPixel, frame.orientation == 2},
            {state.mosaics.first.get(), state.shown.first.get(), eyes.output[0], eyes.input[0]},
            {state.mosaics.second.get(), state.shown.second.get(), eyes.output[1], eyes.input[1]});
  return 0;
}

}  // namespace filmtiles
