#pragma once
// The echo passes: every pixel of an eye's output from the eye's previous
// output, sampled where the eye's EchoSampling places it, and the input pixel
// at the same position. The rows of all eyes given go to the team in one
// loop; the output does not depend on the number of threads.

#include <cstdint>
#include <span>

#include "effects/echoloop/echo.h"

namespace echoloop {

// One eye of a pass: distinct W x H images, rows packed, and where its
// output pixels sample the source.
struct EchoEye {
  const uint8_t* source;  // the previous output, only read
  const uint8_t* input;
  uint8_t* output;  // every byte written
  uint8_t* kept;    // null, or an image that receives the output's bytes as well
  EchoSampling sampling;
};

// The blend rule on 4-byte pixels of every eye given, blendWeight 0 .. 256;
// without alphaThroughRule the output's alpha byte is the input's.
void blendEcho(std::span<const EchoEye> eyes, int32_t width, int32_t height, int32_t blendWeight,
               bool alphaThroughRule);

// The add/sub rule on 3- or 4-byte pixels, weights 0 .. 2550
// (alphaThroughRule as above; 3-byte pixels have no alpha byte). Other pixel
// sizes write nothing.
void addSubEcho(std::span<const EchoEye> eyes, int32_t width, int32_t height, int32_t addWeight,
                int32_t subWeight, int32_t bytesPerPixel, bool alphaThroughRule);

}  // namespace echoloop
