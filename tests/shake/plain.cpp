/*
 * Reference camera shake for the tests: one motion step, then each eye warped pixel by pixel
 * through the frame's 16.16 map, optionally mixed toward the previous output, and the outputs kept
 * as the next previous outputs.
 */
#include "tests/shake/plain.h"

#include <cstring>

namespace shake::testing {

void plainWarp(const uint8_t* input, const uint8_t* previous, uint8_t* output, int32_t width, int32_t height,
               const ShakeMap& map, int32_t shift, const WarpSettings& settings) {
  // Unsigned, so the map's sums wrap modulo 2^32 instead of overflowing.
  const auto dux = static_cast<uint32_t>(map.dux), dvx = static_cast<uint32_t>(map.dvx);
  const auto duy = static_cast<uint32_t>(map.duy), dvy = static_cast<uint32_t>(map.dvy);
  const auto startU = static_cast<uint32_t>(map.startU), startV = static_cast<uint32_t>(map.startV);
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  const int32_t p = settings.bytesPerPixel;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t U = dux * x + duy * y + startU, V = dvx * x + dvy * y + startV;
      uint32_t u = (U >> 16) + static_cast<uint32_t>(shift), v = V >> 16;
      // Coordinates past the frame wrap: u = w + 3 becomes 3.
      if (u >= w) u %= w;
      if (v >= h) v %= h;
      const uint8_t* src = input + (uint64_t{v} * w + u) * p;
      const uint8_t* prev = previous + (uint64_t{v} * w + u) * p;
      uint8_t* out = output + (uint64_t{y} * w + x) * p;
      for (int32_t k = 0; k < p; ++k) {
        // Without alpha processing, alpha is 255 whatever the blur.
        if (p == 4 && k == 3 && settings.alphaOn == 0) {
          out[k] = 255;
        } else if (settings.blur >= 1) {
          // Signed difference, shifted arithmetically: src 100, prev 0, blur 255 gives 100 +
          // (-25500 >> 8) = 0.
          out[k] = static_cast<uint8_t>(src[k] + (((prev[k] - src[k]) * settings.blur) >> 8));
        } else {
          out[k] = src[k];
        }
      }
    }
  }
}

int runShakePlain(ShakeState& state, ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height,
                  int32_t bytesPerPixel, const RandomDraw& draw) {
  // Refused before moveOneFrame, so no draw is made and the channels stay.
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return -1;
  const FrameMotion f = moveOneFrame(state.channels, v, width, height, bytesPerPixel, draw);
  plainWarp(eyes.input[0], state.previousOutput.first.get(), eyes.output[0], width, height, f.map, f.shift1, f.warp);
  plainWarp(eyes.input[1], state.previousOutput.second.get(), eyes.output[1], width, height, f.map, f.shift2,
            f.warp);
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel);
  // Copied only after both warps, which read the previous outputs.
  std::memcpy(state.previousOutput.first.get(), eyes.output[0], bytes);
  std::memcpy(state.previousOutput.second.get(), eyes.output[1], bytes);
  return 0;
}

}  // namespace shake::testing
