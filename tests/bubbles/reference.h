#pragma once
// The lens-bubble frame step by step as the effect is described, each step
// over the whole frame on the calling thread: the bump table column by
// column, both maps reset to the identity, every bubble projected and
// stamped into eye 1 and then eye 2 column by column through accumulators,
// the input eyes copied and the output resampled from the copies pixel by
// pixel. Plain and slow on purpose: the plug-in's frame is held against it.

#include <cstdint>
#include <vector>

#include "effects/bubbles/frame.h"

namespace bubbles::reference {

// The cell at (row, column) of a table of side x side cells.
int32_t bumpCellPlain(int32_t side, int32_t amplitude, int64_t row, int64_t column);

// side x side cells, column by column.
std::vector<int32_t> bumpTablePlain(int32_t side, int32_t amplitude);

// One bubble stamped into both maps of width x height, as a lens read from
// the table cell by cell.
void stampBubblePlain(const LensSettings& s, const Bubble& b, const BumpTable& table, WarpPoint* map1,
                      WarpPoint* map2);

// One output eye from a copy of its input eye, pixel by pixel.
void resamplePlain(int32_t bytesPerPixel, float processAlpha, const WarpPoint* map, const uint8_t* input,
                   uint8_t* output, int32_t width, int32_t height);

// One frame on the state, drawing from `draw` as the plug-in does.
void runEffectPlain(BubblesState& state, ParameterValues values, const shell::Eyes& eyes, RandomDraw draw);

}  // namespace bubbles::reference
