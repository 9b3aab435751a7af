#pragma once
// The film strip's frame as its steps are written: the re-layout and the
// advance walking their 16.16 positions one slot at a time with the flip
// flags set and cleared move by move, every byte in order on the calling
// thread, and the newest tile pixel by pixel. Plain and slow on purpose: the
// plug-in's frame is held against it.

#include "effects/filmtiles/frame.h"

namespace filmtiles::testing {

// The same frame as runEffect, on the same state.
void runEffectPlain(FilmStripState& state, ParameterValues v, const FrameShape& f, const EyeImages& eye1,
                    const EyeImages& eye2);

}  // namespace filmtiles::testing
