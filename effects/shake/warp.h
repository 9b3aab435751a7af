#pragma once
// The shaken warp: every output pixel of both eyes read from the eye's input
// where the frame's map puts it, the eyes apart only by their whole-pixel
// shifts, and with "Feedback Blur" mixed with the eye's previous output read
// at that same source pixel. The rows go to the team; the output does not
// depend on the number of threads.

#include <cstdint>
#include <span>

#include "effects/shake/shake.h"
#include "platform/integer.h"

namespace shake {

// One eye: distinct W x H images, rows packed.
struct WarpEye {
  const uint8_t* input;
  const uint8_t* previous;  // only read, and only when blurring
  uint8_t* output;          // every byte written
  uint8_t* kept;            // receives the output's bytes as well
  int32_t shift;            // whole pixels, added to the source column
};

// How the pixels are made: with a blur weight of 1 to 255 each byte is
// src + (((prev - src) x blur) >> 8), with 0 a copy; 4-byte pixels carry the
// alpha byte when alphaOn is not 0, else they take alpha 255.
struct WarpSettings {
  int32_t bytesPerPixel;  // 3 or 4; any other writes nothing
  int32_t blur;
  int32_t alphaOn;
};

void shakenWarp(std::span<const WarpEye> eyes, int32_t width, int32_t height, const ShakeMap& map,
                const WarpSettings& settings);

using platform::wrapInto;

}  // namespace shake
