/*
 * Gives the tool's drawing helpers for packed blue-green-red(-alpha) frames: an out-of-memory
 * message, alpha conversion, clipped rectangle fill, area-average resize and clipped copy. blit
 * calls withBytesPerPixel when the two images differ in depth.
 */
#include "tools/qov-host/image.h"

#include <algorithm>
#include <cstring>

namespace qovhost {

// Returns the error rather than throwing it, so the caller writes the throw.
Error cannotHold(const std::string& what, uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
  return Error("cannot hold " + what + ", " + std::to_string(width) + " x " + std::to_string(height) + " at " +
               std::to_string(bytesPerPixel * 8) + " bits (" +
               std::to_string(Image::byteCount(width, height, bytesPerPixel)) + " bytes a frame): not enough memory");
}

Image withBytesPerPixel(const Image& source, uint32_t bytesPerPixel) {
  // Same depth: the answer is a plain copy of the source.
  if (source.bytesPerPixel == bytesPerPixel) return source;
  Image out(source.width, source.height, bytesPerPixel);
  const std::size_t count = static_cast<std::size_t>(source.width) * source.height;
  const uint8_t* s = source.pixels.data();
  uint8_t* d = out.pixels.data();
  for (std::size_t i = 0; i < count; ++i, s += source.bytesPerPixel, d += bytesPerPixel) {
    // The first three bytes are blue, green, red in both layouts, so only the alpha byte differs.
    std::memcpy(d, s, 3);
    if (bytesPerPixel == 4) d[3] = 255;
  }
  return out;
}

void fillRect(Image& image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Colour c) {
  // Clamping to the image clips a rectangle partly outside; one wholly outside, or with x1 <= x0,
  // draws nothing.
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, image.width);
  y1 = std::min<int64_t>(y1, image.height);
  for (int64_t y = y0; y < y1; ++y) {
    for (int64_t x = x0; x < x1; ++x) {
      uint8_t* p = image.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      if (image.bytesPerPixel == 4) p[3] = 255;
    }
  }
}

Image resized(const Image& source, uint32_t w, uint32_t h) {
  Image out(w, h, source.bytesPerPixel);
  if (source.width == 0 || source.height == 0) return out;
  const uint32_t n = source.bytesPerPixel;
  for (uint32_t ty = 0; ty < h; ++ty) {
    // Each target pixel averages the source block [x0, x1) x [y0, y1); the max keeps at least one
    // pixel. Halving 640 columns gives tx 0 columns 0 and 1; doubling 2 columns gives tx 1 column
    // 0 alone, the nearest.
    const uint64_t y0 = uint64_t{ty} * source.height / h;
    const uint64_t y1 = std::max(y0 + 1, uint64_t{ty + 1} * source.height / h);
    for (uint32_t tx = 0; tx < w; ++tx) {
      const uint64_t x0 = uint64_t{tx} * source.width / w;
      const uint64_t x1 = std::max(x0 + 1, uint64_t{tx + 1} * source.width / w);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (uint64_t y = y0; y < y1; ++y) {
        for (uint64_t x = x0; x < x1; ++x) {
          const uint8_t* p = source.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
          for (uint32_t c = 0; c < n; ++c) sum[c] += p[c];
        }
      }
      const uint64_t area = (y1 - y0) * (x1 - x0);
      uint8_t* d = out.at(tx, ty);
      // Adding half the area rounds the average to the nearest value.
      for (uint32_t c = 0; c < n; ++c) d[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
    }
  }
  return out;
}

void blit(Image& destination, const Image& source, int64_t x, int64_t y) {
  // At equal depth converted stays an empty Image and src refers to source, so nothing is copied.
  const Image converted =
      source.bytesPerPixel == destination.bytesPerPixel ? Image() : withBytesPerPixel(source, destination.bytesPerPixel);
  const Image& src = source.bytesPerPixel == destination.bytesPerPixel ? source : converted;
  // Example: x = -10, a 100-wide source, a 50-wide destination: xs = 10, xe = 60, so 50 columns
  // land at destination column 0.
  const int64_t xs = std::max<int64_t>(0, -x);
  const int64_t xe = std::min<int64_t>(src.width, int64_t{destination.width} - x);
  if (xe <= xs) return;
  for (int64_t sy = std::max<int64_t>(0, -y); sy < src.height && sy + y < destination.height; ++sy) {
    std::memcpy(destination.at(static_cast<uint32_t>(x + xs), static_cast<uint32_t>(y + sy)),
                src.at(static_cast<uint32_t>(xs), static_cast<uint32_t>(sy)),
                static_cast<std::size_t>(xe - xs) * src.bytesPerPixel);
  }
}

}  // namespace qovhost
