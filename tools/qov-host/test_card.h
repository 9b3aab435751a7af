#pragma once
// The embedded stereo test card: a side-by-side pair whose eyes differ, so that
// eye order and every layout can be read off a frame.

#include <cstdint>

#include "tools/qov-host/image.h"

namespace qovhost {

inline constexpr uint32_t kDefaultCardWidth = 960;
inline constexpr uint32_t kDefaultCardHeight = 540;

// Left half: the left eye (eye 1), red border, "LEFT" / "EYE 1" with a red
// shadow; right half: the right eye (eye 2), cyan border, "RIGHT" / "EYE 2"
// with a cyan shadow. Each eye has colour bars on top, a grey ramp at the
// bottom, a grid labelled with eye-local coordinates, the frame's number, and
// an orange square shifted towards the other eye, so that it floats in front
// of the screen. The card moves, so that effects with a history of frames
// show it: the square sweeps from side to side and back and the ramp scrolls,
// each once every kCardCycle frames; bars, borders and labels stay put.
// Opaque BGRA; any size from 1 x 1.
inline constexpr uint64_t kCardCycle = 48;
Image renderTestCard(uint32_t width, uint32_t height, uint64_t frame = 0);

}  // namespace qovhost
