#include "shell/eye_mix.h"

#include <cstring>

#include "platform/parallel.h"

namespace shell {

void compositeFrames(uint8_t* destination, const uint8_t* sourceA, const uint8_t* sourceB,
                     int32_t width, int32_t height, int32_t bytesPerPixel, int32_t amount,
                     platform::AlphaType type) {
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
  if (amount < 0 || amount > 255 || width <= 0 || height <= 0) return;
  const int64_t pixels = int64_t{width} * height;
  if (destination != sourceA) {
    std::memcpy(destination, sourceA, static_cast<std::size_t>(pixels * bytesPerPixel));
  }
  const platform::AlphaType effective = bytesPerPixel == 3 ? platform::AlphaType::Over : type;
  platform::alphaCompositeConstant(sourceA, static_cast<uint8_t>(255 - amount), sourceB,
                                   static_cast<uint8_t>(amount), destination, pixels,
                                   bytesPerPixel, effective);
}

namespace {

template <int Bytes>
void mixRows(uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t width, int32_t height, uint32_t weight) {
  const uint32_t keep = 255u - weight;
  const int64_t rowBytes = int64_t{width} * Bytes;
  platform::parallelFor(0, height, [&](int64_t y) {
    const int64_t row = y * rowBytes;
    for (int64_t o = row; o < row + rowBytes; o += Bytes) {
      for (int k = 0; k < 3; ++k) d[o + k] = static_cast<uint8_t>((keep * a[o + k] + weight * b[o + k] + 127u) / 255u);
      if constexpr (Bytes == 4) d[o + 3] = a[o + 3];
    }
  });
}

}  // namespace

void mixFxAmount(uint8_t* destination, const uint8_t* unprocessed, const uint8_t* effected, int32_t width,
                 int32_t height, int32_t bytesPerPixel, int32_t amount) {
  if (amount < 0 || amount > 255 || width <= 0 || height <= 0) return;
  if (bytesPerPixel == 4) mixRows<4>(destination, unprocessed, effected, width, height, static_cast<uint32_t>(amount));
  if (bytesPerPixel == 3) mixRows<3>(destination, unprocessed, effected, width, height, static_cast<uint32_t>(amount));
}

}  // namespace shell
