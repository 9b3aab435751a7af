#pragma once
// The echo passes: every pixel of one eye's output from the eye's previous
// output, sampled where the eye's EchoSampling places it, and the input pixel
// at the same position. Rows go to the team; the output does not depend on
// the number of threads.

#include <cstdint>

#include "effects/echoloop/echo.h"

namespace echoloop {

// Three distinct W x H images of one eye, rows packed.
struct EchoImages {
  const uint8_t* source;  // the previous output, only read
  const uint8_t* input;
  uint8_t* output;  // every byte written
};

// The blend rule on 4-byte pixels, blendWeight 0 .. 256; without
// alphaThroughRule the output's alpha byte is the input's.
void blendEcho(const EchoImages& eye, int32_t width, int32_t height, const EchoSampling& sampling,
               int32_t blendWeight, bool alphaThroughRule);

// The add/sub rule on 3- or 4-byte pixels, weights 0 .. 2550
// (alphaThroughRule as above; 3-byte pixels have no alpha byte). Other pixel
// sizes write nothing.
void addSubEcho(const EchoImages& eye, int32_t width, int32_t height, const EchoSampling& sampling,
                int32_t addWeight, int32_t subWeight, int32_t bytesPerPixel, bool alphaThroughRule);

}  // namespace echoloop
