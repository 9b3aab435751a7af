#pragma once
// The echo pass pixel by pixel as its rules are written: 32-bit positions
// formed per pixel, a true remainder where a coordinate leaves the frame, one
// byte rule per byte. Plain and slow on purpose: the plug-in's passes are
// held against it.

#include <cstdint>
#include <span>

#include "effects/echoloop/echo.h"
#include "effects/echoloop/passes.h"

namespace echoloop::testing {

struct PassSettings {
  Rule rule;  // Blend or AddSub
  int32_t blendWeight;
  int32_t addWeight;
  int32_t subWeight;
  int32_t bytesPerPixel;
  bool alphaThroughRule;
};

struct PassImages {
  const uint8_t* source;
  const uint8_t* input;
  uint8_t* output;
};

// One eye. Every 16.16 value and position must fit 32 bits.
void plainEcho(const PassImages& eye, int32_t width, int32_t height, const EchoSampling& sampling,
               const PassSettings& settings);

// The library's pass for the same settings, on every eye given.
void fastEcho(std::span<const EchoEye> eyes, int32_t width, int32_t height, const PassSettings& settings);

}  // namespace echoloop::testing
