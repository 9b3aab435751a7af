#pragma once
// The painterly frame step by step as the effect is described, each step over
// the whole frame on the calling thread: canvases cleared and copied with a
// division per byte, every particle painted in order with its texel looked up
// per pixel, the two luma passes and the shading in pixel order, then doMix
// into the mix images and their copy into the output eyes. Plain and slow on
// purpose: the plug-in's frame is held against it.

#include <cstdint>

#include "effects/painterly/frame.h"
#include "effects/painterly/paint.h"

namespace painterly::reference {

// One particle stamped into one eye as the painting step describes it, with
// its column x and row y; skipped when its square misses the frame.
void stampDot(const Projection& q, int64_t x, const uint8_t colour[3], const uint8_t* brushTexels, int32_t width,
              int32_t height, uint8_t* canvas, uint8_t* density);

// One frame on the state, drawing from `draw` as the plug-in does.
void runEffectPlain(PainterlyState& state, ParameterValues values, const shell::Eyes& eyes, RandomDraw draw);

}  // namespace painterly::reference
