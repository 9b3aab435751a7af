/*
 * Builds a 256-entry byte table once from "In Amount", "In Mul" and "Alpha Mode", then copies each
 * input row into a 4-byte canvas row through it. copyCanvasRow picks the copier from the pixel
 * size and alpha index, and writes a black row when the amount is 0 or the pixel size is neither 3
 * nor 4.
 */
#include "effects/painterly/canvas.h"

#include <cstring>

#include "effects/painterly/params.h"

namespace painterly {

CanvasCopy canvasCopy(float inAmount, float inMul, float alphaMode) {
  CanvasCopy c{};
  c.amount = static_cast<int32_t>(255.0f * inAmount);
  c.divisor = static_cast<int32_t>(1023.0f * inMul + 1.0f);
  c.alphaIndex = threeWaySetting(alphaMode);
  for (int32_t v = 0; v < 256; ++v) {
    // For example, amount 255 and divisor 1 turn v = 2 into 510, which the cast stores as 254.
    c.scaled[static_cast<std::size_t>(v)] = static_cast<uint8_t>(v * c.amount / c.divisor);
  }
  return c;
}

namespace {

template <int32_t AlphaIndex>
void copyRow4(const uint8_t* scaled, const uint8_t* in, uint8_t* out, int64_t width) {
  for (int64_t i = 0; i < width * 4; i += 4) {
    out[i] = scaled[in[i]];
    out[i + 1] = scaled[in[i + 1]];
    out[i + 2] = scaled[in[i + 2]];
    // Alpha index 0 writes 255, 1 sends the input alpha through the table, and any other index
    // copies it unchanged.
    out[i + 3] = AlphaIndex == 0 ? uint8_t{255} : AlphaIndex == 1 ? scaled[in[i + 3]] : in[i + 3];
  }
}

void copyRow3(const uint8_t* scaled, const uint8_t* in, uint8_t* out, int64_t width) {
  for (int64_t x = 0; x < width; ++x) {
    out[x * 4] = scaled[in[x * 3]];
    out[x * 4 + 1] = scaled[in[x * 3 + 1]];
    out[x * 4 + 2] = scaled[in[x * 3 + 2]];
    out[x * 4 + 3] = 0;
  }
}

}  // namespace

void copyCanvasRow(const CanvasCopy& copy, int32_t bytesPerPixel, const uint8_t* input, uint8_t* canvas,
                   int64_t width) {
  if (copy.amount == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
    std::memset(canvas, 0, static_cast<std::size_t>(width * 4));
    if (copy.amount == 0 && bytesPerPixel == 4) {
      // Only the alpha bytes, at offsets 3, 7, 11 and so on, become 255; any other unsupported
      // pixel size leaves the row all zero.
      for (int64_t i = 3; i < width * 4; i += 4) canvas[i] = 255;
    }
    return;
  }
  const uint8_t* scaled = copy.scaled.data();
  if (bytesPerPixel == 3) return copyRow3(scaled, input, canvas, width);
  switch (copy.alphaIndex) {
    case 0:
      return copyRow4<0>(scaled, input, canvas, width);
    case 1:
      return copyRow4<1>(scaled, input, canvas, width);
    default:
      return copyRow4<2>(scaled, input, canvas, width);
  }
}

}  // namespace painterly
