#include "effects/filmtiles/hooks.h"

namespace filmtiles {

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
