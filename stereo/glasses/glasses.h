/*
 * Declares the colour-glasses anaglyph and ChromaDepth conversions, plus one 256-entry colour ramp
 * kept in two forms. Every routine takes the same six arguments as LayoutRoutine in
 * stereo/layouts.h (source and destination MultiFrame, the two eye-swap flags, the alpha flag and
 * the pixel size) and returns an int status, so any of them fits such a pointer. The splitters are
 * defined in stereo/glasses/split.cpp, where several glasses families share one channel rule. The
 * ramp exists as three-byte entries and as packed words, so byte-wise code and lane-wise code can
 * each index it by a luma value without repacking.
 */
#pragma once
// Colour-glasses anaglyphs and ChromaDepth: the eight splitters, the eight
// combiners, and the ChromaDepth split and combine. Same contract as the
// routines of stereo/layouts.h.

#include <array>
#include <cstdint>

#include "stereo/frames.h"

namespace stereo {

// A splitter reads one anaglyph image and writes two grey eye images. The channel each eye takes
// is fixed per family by a Greys policy in split.cpp, and the result is -1 whenever set-up refuses
// the frames.
[[nodiscard]] int splitFromRedGreenToEyes(const MultiFrame* source, const MultiFrame* destination,
                                          bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                          int32_t bytesPerPixel);
[[nodiscard]] int splitFromRedBlueToEyes(const MultiFrame* source, const MultiFrame* destination,
                                         bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                         int32_t bytesPerPixel);
[[nodiscard]] int splitFromRedCyanToEyes(const MultiFrame* source, const MultiFrame* destination,
                                         bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                         int32_t bytesPerPixel);
[[nodiscard]] int splitFromYellowBlueToEyes(const MultiFrame* source, const MultiFrame* destination,
                                            bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                            int32_t bytesPerPixel);
[[nodiscard]] int splitFromSepiaBlueToEyes(const MultiFrame* source, const MultiFrame* destination,
                                           bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                           int32_t bytesPerPixel);
[[nodiscard]] int splitFromAmberBlueToEyes(const MultiFrame* source, const MultiFrame* destination,
                                           bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                           int32_t bytesPerPixel);
[[nodiscard]] int splitFromLightYellowLilacToEyes(const MultiFrame* source, const MultiFrame* destination,
                                                  bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                                  int32_t bytesPerPixel);
[[nodiscard]] int splitFromGreenPurpleToEyes(const MultiFrame* source, const MultiFrame* destination,
                                             bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                             int32_t bytesPerPixel);

// The combiners have exactly the splitters' signature, so one LayoutRoutine table can hold
// routines of either direction.
[[nodiscard]] int combineFromEyesToRedGreen(const MultiFrame* source, const MultiFrame* destination,
                                            bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                            int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToRedBlue(const MultiFrame* source, const MultiFrame* destination,
                                           bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                           int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToRedCyan(const MultiFrame* source, const MultiFrame* destination,
                                           bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                           int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToYellowBlue(const MultiFrame* source, const MultiFrame* destination,
                                              bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                              int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToSepiaBlue(const MultiFrame* source, const MultiFrame* destination,
                                             bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                             int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToAmberBlue(const MultiFrame* source, const MultiFrame* destination,
                                             bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                             int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToLightYellowLilac(const MultiFrame* source, const MultiFrame* destination,
                                                    bool swapSourceEyes, bool swapDestinationEyes,
                                                    bool alphaFlag, int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToGreenPurple(const MultiFrame* source, const MultiFrame* destination,
                                               bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                               int32_t bytesPerPixel);

// The ChromaDepth pair keeps the same six-argument shape as every routine above, so it fits
// LayoutRoutine too.
[[nodiscard]] int splitFromChromaDepthToEyes(const MultiFrame* source, const MultiFrame* destination,
                                             bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                             int32_t bytesPerPixel);
[[nodiscard]] int combineFromEyesToChromaDepth(const MultiFrame* source, const MultiFrame* destination,
                                               bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                               int32_t bytesPerPixel);

// The ChromaDepth colour ramp, one blue-green-red entry per luma 0 to 255.
struct RampEntry {
  // Fields run blue, green, red, the byte order of a pixel in memory given in stereo/pixel.h, so
  // an entry reads like the colour bytes of a pixel.
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};
// Exactly 256 entries, so any uint8_t luma indexes it without a bounds check. lumaOf stays within
// range: pure white gives 254, its highest value for one pixel.
extern const std::array<RampEntry, 256> chromaDepthRamp;
// The same entries one word each, blue in the low byte, as a pixel sits in
// a lane.
extern const std::array<uint32_t, 256> chromaDepthRampWords;

}  // namespace stereo
