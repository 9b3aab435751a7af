#pragma once
// The instance's 10 x 49 dispatch table: one conversion callback for every
// pair of an input layout (rows, in the order of inputLayouts) and an output
// layout (columns, in the order of outputLayouts).

#include "shell/instance.h"
#include "stereo/frames.h"

namespace shell {

inline constexpr int kConversionCells = stereo::kConversionRows * stereo::kConversionColumns;

// Creates the table when the instance has none, fills it and sets
// fMultiConvRayReady; leaves a filled table unchanged. Answers 0, or -1 when
// the table's memory cannot be had.
[[nodiscard]] int buildConversionTable(PlugObj& obj);

// Turns every cell into {1, 1, FramesToFrames} and clears the flag; does
// nothing when the flag is clear. The memory stays with the instance.
void resetConversionTable(PlugObj& obj);

inline const stereo::ConversionEntry& conversionCell(const PlugObj& obj, int row, int column) {
  return obj.fMultiConvRay[row * stereo::kConversionColumns + column];
}

}  // namespace shell
