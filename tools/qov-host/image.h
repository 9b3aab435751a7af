#pragma once
// Frames as the tool holds them: rows packed top to bottom with no gap, pixels
// blue, green, red and, for 4-byte pixels, alpha in memory order, the order
// FreeFrame hosts hand to plug-ins.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qovhost {

// Every failure the user should read: main prints what() and exits with 1.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that cannot run as written: exit status 2.
class UsageError : public Error {
 public:
  using Error::Error;
};

// A run the plug-in says it does not support (a bit depth, processFrameCopy):
// exit status 2, one line.
class Unsupported : public UsageError {
 public:
  using UsageError::UsageError;
};

// The longest frame side the tool takes (16K video). Sizes are checked against
// it before anything is allocated for them, so a file that claims a huge
// picture costs nothing.
inline constexpr uint32_t kMaxSide = 16384;

struct Colour {
  uint8_t b, g, r;
};

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytesPerPixel = 4;  // 4: BGRA, 3: BGR
  std::vector<uint8_t> pixels;

  Image() = default;
  Image(uint32_t w, uint32_t h, uint32_t bpp) : width(w), height(h), bytesPerPixel(bpp), pixels(byteCount(w, h, bpp)) {}

  static std::size_t byteCount(uint32_t w, uint32_t h, uint32_t bpp) { return static_cast<std::size_t>(w) * h * bpp; }
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * bytesPerPixel; }
  uint8_t* at(uint32_t x, uint32_t y) {
    return pixels.data() + static_cast<std::size_t>(y) * rowBytes() + static_cast<std::size_t>(x) * bytesPerPixel;
  }
  const uint8_t* at(uint32_t x, uint32_t y) const {
    return pixels.data() + static_cast<std::size_t>(y) * rowBytes() + static_cast<std::size_t>(x) * bytesPerPixel;
  }
};

// "cannot hold WHAT, W x H at B bits (N bytes a frame): not enough memory",
// for frames whose memory cannot be had.
Error cannotHold(const std::string& what, uint32_t width, uint32_t height, uint32_t bytesPerPixel);

// Drops or adds the alpha byte (added alpha is opaque).
Image withBytesPerPixel(const Image& source, uint32_t bytesPerPixel);

// Fills the rectangle [x0, x1) x [y0, y1), clipped to the image, opaque.
void fillRect(Image& image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Colour c);

// Area-average downscale (or nearest upscale) to w x h.
Image resized(const Image& source, uint32_t w, uint32_t h);

// Copies source into destination with its top-left corner at (x, y), clipped.
void blit(Image& destination, const Image& source, int64_t x, int64_t y);

}  // namespace qovhost
