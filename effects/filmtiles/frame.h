#pragma once
// One film-strip frame on both eyes.

#include "effects/filmtiles/film.h"
#include "effects/filmtiles/state.h"

namespace filmtiles {

// One frame on both eyes: the re-layout when the counts change, the
// advance, the newest tile, and each mosaic copied into its shown grid and
// its output eye. A frame too small (or too large) for a grid of 16.16
// positions only copies.
void runEffect(FilmStripState& state, ParameterValues v, const FrameShape& f, const EyeImages& eye1,
               const EyeImages& eye2);

}  // namespace filmtiles
