#pragma once
// Test frames: eye images with guard bytes on both sides, pixels that encode
// their eye, column and row, and runs at a chosen number of threads.

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "shell/frame.h"
#include "stereo/frames.h"

namespace testsupport {

inline constexpr std::size_t kGuardBytes = 64;
inline constexpr uint8_t kGuardValue = 0xA5;

// One image buffer with guard bytes before and after it.
class GuardedImage {
 public:
  GuardedImage(int width, int height, int bytesPerPixel, uint8_t fill = 0)
      : width_(width), height_(height), bpp_(bytesPerPixel),
        bytes_(std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel)),
        storage_(kGuardBytes * 2 + bytes_, kGuardValue) {
    std::fill(storage_.begin() + kGuardBytes, storage_.begin() + kGuardBytes + std::ptrdiff_t(bytes_), fill);
  }
  uint8_t* data() { return storage_.data() + kGuardBytes; }
  const uint8_t* data() const { return storage_.data() + kGuardBytes; }
  std::size_t size() const { return bytes_; }
  uint8_t* pixel(int x, int y) { return data() + (std::size_t(y) * width_ + x) * bpp_; }
  const uint8_t* pixel(int x, int y) const { return data() + (std::size_t(y) * width_ + x) * bpp_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerPixel() const { return bpp_; }
  bool guardsIntact() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (storage_[i] != kGuardValue || storage_[storage_.size() - 1 - i] != kGuardValue) return false;
    }
    return true;
  }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data(), data() + size()); }

 private:
  int width_, height_, bpp_;
  std::size_t bytes_;
  std::vector<uint8_t> storage_;
};

// Byte k of the pixel of eye `eye` (1 or 2) at (x, y): distinct per eye,
// column, row and byte for frames up to 64 x 64, so a misplaced pixel shows.
inline uint8_t encodedByte(int eye, int x, int y, int k) {
  return static_cast<uint8_t>((eye == 1 ? 0 : 128) + ((x * 5 + y * 17 + k * 31) & 127));
}

inline void fillEncoded(GuardedImage& image, int eye) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      for (int k = 0; k < image.bytesPerPixel(); ++k) image.pixel(x, y)[k] = encodedByte(eye, x, y, k);
}

// A two-eye record over two guarded images it owns.
class TwoEyeFrame {
 public:
  TwoEyeFrame(int width, int height, int bytesPerPixel, uint8_t fill = 0)
      : eye1(width, height, bytesPerPixel, fill), eye2(width, height, bytesPerPixel, fill) {}
  stereo::MultiFrame record(int32_t format = stereo::Frames) {
    return {format, eye1.bytesPerPixel(), eye1.data(), eye1.width(), eye1.height(),
            eye2.data(), eye2.width(), eye2.height()};
  }
  bool guardsIntact() const { return eye1.guardsIntact() && eye2.guardsIntact(); }
  GuardedImage eye1;
  GuardedImage eye2;
};

// Input and output eyes with guard bytes, handed to an effect.
struct GuardedEyes {
  GuardedEyes(int width, int height, int bytesPerPixel)
      : in1(width, height, bytesPerPixel), in2(width, height, bytesPerPixel), out1(width, height, bytesPerPixel),
        out2(width, height, bytesPerPixel) {}
  shell::Eyes buffers() { return {{in1.data(), in2.data()}, {out1.data(), out2.data()}}; }
  bool guardsIntact() const {
    return in1.guardsIntact() && in2.guardsIntact() && out1.guardsIntact() && out2.guardsIntact();
  }
  GuardedImage in1, in2, out1, out2;
};

// Runs fn with the OpenMP team size set to `threads`, restoring it afterwards.
template <class Fn>
void withThreads(int threads, Fn&& fn) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(threads);
  fn();
  omp_set_num_threads(saved);
}

}  // namespace testsupport
