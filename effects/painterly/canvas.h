#pragma once
// The canvases' starting picture: each eye's input copied in, scaled by "In
// Amount" and "In Mul", with the alpha byte chosen by "Alpha Mode".

#include <array>
#include <cstdint>

namespace painterly {

struct CanvasCopy {
  int32_t amount;      // trunc(255 x "In Amount"); 0 skips the copy
  int32_t divisor;     // trunc(1023 x "In Mul" + 1), 1 to 1024
  int32_t alphaIndex;  // "Alpha Mode": 0 opaque, 1 scaled, 2 copied
  // Byte v scaled: the low eight bits of (v x amount) / divisor. Not clamped:
  // a quotient above 255 wraps, which gives the default its look.
  std::array<uint8_t, 256> scaled;
};

CanvasCopy canvasCopy(float inAmount, float inMul, float alphaMode);

// One row of one eye: `input` has bytesPerPixel-byte pixels, `canvas` 4-byte
// ones at any depth. Amount 0 gives black, with alpha 255 in 4-byte frames; a
// 3-byte frame's canvas alpha is 0. Writes every canvas byte of the row.
void copyCanvasRow(const CanvasCopy& copy, int32_t bytesPerPixel, const uint8_t* input, uint8_t* canvas,
                   int64_t width);

}  // namespace painterly
