#include "effects/bubbles/resample.h"

namespace bubbles {
namespace {

template <AlphaRule Rule>
void resampleRowsAs(const WarpPoint* map, const uint8_t* input, uint8_t* output, int64_t width, int64_t height,
                    int64_t y0, int64_t y1) {
  constexpr int64_t bpp = Rule == AlphaRule::None ? 3 : 4;
  for (int64_t y = y0; y < y1; ++y) {
    const WarpPoint* entry = map + y * width;
    uint8_t* out = output + y * width * bpp;
    for (int64_t x = 0; x < width; ++x) {
      const int64_t xs = sourceIndex(entry[x].x, width), ys = sourceIndex(entry[x].y, height);
      const uint8_t* source = input + (ys * width + xs) * bpp;
      uint8_t* pixel = out + x * bpp;
      pixel[0] = source[0];
      pixel[1] = source[1];
      pixel[2] = source[2];
      if constexpr (Rule == AlphaRule::Opaque) {
        pixel[3] = 255;
      } else if constexpr (Rule == AlphaRule::Source) {
        const bool moved = xs != x && ys != y;
        pixel[3] = moved ? source[3] : input[(y * width + x) * bpp + 3];
      }
    }
  }
}

}  // namespace

void resampleRows(AlphaRule rule, const WarpPoint* map, const uint8_t* input, uint8_t* output, int32_t width,
                  int32_t height, int64_t y0, int64_t y1) {
  switch (rule) {
    case AlphaRule::None:
      return resampleRowsAs<AlphaRule::None>(map, input, output, width, height, y0, y1);
    case AlphaRule::Opaque:
      return resampleRowsAs<AlphaRule::Opaque>(map, input, output, width, height, y0, y1);
    case AlphaRule::Source:
      return resampleRowsAs<AlphaRule::Source>(map, input, output, width, height, y0, y1);
  }
}

}  // namespace bubbles
