#pragma once
// Pixels that spell out where they came from, for frames wider than
// tests/support/frames.h's encoding tells apart: the column in bytes 0 and 1,
// the row in bytes 2 and 3, the eye in the high bits of bytes 1 and 3. Exact
// up to 8191 x 16383 for 4-byte pixels; 3-byte pixels keep the column and the
// low byte of the row.

#include <cstddef>
#include <cstdint>

namespace sinewarp::testing {

inline uint8_t coordinateByte(int eye, int x, int y, int k) {
  switch (k) {
    case 0:
      return static_cast<uint8_t>(x & 0xFF);
    case 1:
      return static_cast<uint8_t>((x >> 8) | (eye == 2 ? 0x80 : 0));
    case 2:
      return static_cast<uint8_t>(y & 0xFF);
    default:
      return static_cast<uint8_t>((y >> 8) | (eye == 2 ? 0x80 : 0x40));
  }
}

inline void fillCoordinates(uint8_t* image, int width, int height, int bytesPerPixel, int eye) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < bytesPerPixel; ++k)
        image[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(bytesPerPixel) + std::size_t(k)] =
            coordinateByte(eye, x, y, k);
}

// The eye (0 when unmarked), column and row a 4-byte pixel spells.
struct Coordinates {
  int eye, x, y;
  bool operator==(const Coordinates&) const = default;
};

inline Coordinates coordinatesOf(const uint8_t* pixel) {
  const int eye = (pixel[3] & 0x80) != 0 ? 2 : (pixel[3] & 0x40) != 0 ? 1 : 0;
  return {eye, pixel[0] | ((pixel[1] & 0x7F) << 8), pixel[2] | ((pixel[3] & 0x3F) << 8)};
}

}  // namespace sinewarp::testing
