/*
 * Declares the spatial-layout entry points along with two function-pointer types that fit them.
 * LayoutRoutine is the shape of the split and combine routines, which take an alpha flag.
 * CopyRoutine is the shape of the two copy routines, which take none. The glasses routines in
 * stereo/glasses/glasses.h also match LayoutRoutine, so one kind of table can hold both sets.
 */
#pragma once
// The split and combine routines of the spatial layouts, and the two copy
// routines. Each opens with Qov_Multi_InsideConversionFunctionsDataSetupInc and
// answers 0 (also when the pixel size is neither 3 nor 4 and nothing was
// written) or -1. They read and write pixels only; the calling conversion
// callback stamps the layout codes.

#include <cstdint>

#include "stereo/frames.h"

namespace stereo {

using LayoutRoutine = int (*)(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                              bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel);
using CopyRoutine = int (*)(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                            bool swapDestinationEyes, int32_t bytesPerPixel);

// Has no alpha flag, so it fits CopyRoutine, not LayoutRoutine.
[[nodiscard]] int copyFromFramesToFrames(const MultiFrame* source, const MultiFrame* destination,
                                         bool swapSourceEyes, bool swapDestinationEyes, int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToCopy(const MultiFrame* source, const MultiFrame* destination,
                                        bool swapSourceEyes, bool swapDestinationEyes, int32_t bytesPerPixel);

[[nodiscard]] int splitFromSideBySideToEyes(const MultiFrame* source, const MultiFrame* destination,
                                            bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                            int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToSideBySide(const MultiFrame* source, const MultiFrame* destination,
                                              bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                              int32_t bytesPerPixel);
[[nodiscard]] int splitFromTopBottomToEyes(const MultiFrame* source, const MultiFrame* destination,
                                           bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                           int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToTopBottom(const MultiFrame* source, const MultiFrame* destination,
                                             bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                             int32_t bytesPerPixel);
// Copies whole rows into pEye1Dst: even rows from eye 1 and odd rows from eye 2, so row 0 comes
// from eye 1 and row 1 from eye 2. The opaque path sets alpha 255 as it copies.
[[nodiscard]] int combineFromEyesToLines(const MultiFrame* source, const MultiFrame* destination,
                                         bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                         int32_t bytesPerPixel);
// Alternates pixels within a row, taking even columns from eye 1 and odd ones from eye 2. It works
// in 48-byte masked chunks, then copies the pixels after the last whole chunk one at a time.
[[nodiscard]] int combineFromEyesToColumns(const MultiFrame* source, const MultiFrame* destination,
                                           bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                           int32_t bytesPerPixel);
// Writes only rows 1 to height minus 2, and columns 1 to width minus 2. Each such pixel is the
// cross-smoothed value of five samples from its own eye. Example: a centre of 100 with four
// neighbours of 60 gives (400 + 240) >> 3 = 80.
[[nodiscard]] int combineFromEyesToCheckerboard(const MultiFrame* source, const MultiFrame* destination,
                                                bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                                int32_t bytesPerPixel);

}  // namespace stereo
