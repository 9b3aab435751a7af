#include "shell/eye_mix.h"

#include <algorithm>
#include <cstring>

#include "platform/blend.h"
#include "platform/buffer.h"
#include "platform/parallel.h"

namespace shell {

void compositeFrames(uint8_t* destination, const uint8_t* sourceA, const uint8_t* sourceB,
                     int32_t width, int32_t height, int32_t bytesPerPixel, int32_t amount,
                     platform::AlphaType type) {
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
  if (amount < 0 || amount > 255 || width <= 0 || height <= 0) return;
  const int64_t pixels = int64_t{width} * height;
  const int64_t bytes = platform::byteCount(pixels, bytesPerPixel);
  if (bytes < 0) return;
  if (destination != sourceA) platform::parallelCopy(destination, sourceA, static_cast<std::size_t>(bytes));
  const platform::AlphaType effective = bytesPerPixel == 3 ? platform::AlphaType::Over : type;
  platform::alphaCompositeConstant(sourceA, static_cast<uint8_t>(255 - amount), sourceB,
                                   static_cast<uint8_t>(amount), destination, pixels,
                                   bytesPerPixel, effective);
}

namespace {

template <int Bytes>
void mixRows(uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t width, int32_t height, uint32_t weight) {
  const int64_t rowBytes = int64_t{width} * Bytes;
  platform::parallelFor(0, height, 3 * rowBytes, [&](int64_t y) {
    const int64_t row = y * rowBytes;
    mixFxAmountRow<Bytes>(d + row, a + row, b + row, width, weight);
  });
}

using platform::load8;
using platform::store8;
using platform::U16x8;

// One row of doMix's blend, 4-byte pixels, each pixel's weight from its
// second alpha: eight bytes at a time, each block loaded whole before it is
// stored, so d may be a or b.
void doMixRow4(uint8_t* d, const uint8_t* a, const uint8_t* b, int64_t rowBytes, uint32_t amount) {
  int64_t i = 0;
  for (; i + 8 <= rowBytes; i += 8) {
    const auto t0 = static_cast<uint16_t>((amount * b[i + 3]) >> 8);
    const auto t1 = static_cast<uint16_t>((amount * b[i + 7]) >> 8);
    const U16x8 t = {t0, t0, t0, t0, t1, t1, t1, t1};
    store8(d + i, platform::blend256(load8(a + i), load8(b + i), t));
  }
  for (; i < rowBytes; i += 4) {
    const uint32_t t = (amount * b[i + 3]) >> 8;
    for (int k = 0; k < 4; ++k) d[i + k] = platform::blend256(a[i + k], b[i + k], t);
  }
}

}  // namespace

void doMixBlend(uint8_t* destination, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
                int32_t bytesPerPixel, int32_t amount) {
  if ((bytesPerPixel != 3 && bytesPerPixel != 4) || amount < 0 || amount > 254) return;
  const int64_t rowBytes = platform::byteCount(width, bytesPerPixel);
  if (width <= 0 || height <= 0 || rowBytes < 0) return;
  platform::parallelFor(0, height, 3 * rowBytes, [&](int64_t y) {
    const int64_t row = y * rowBytes;
    if (bytesPerPixel == 3) {
      platform::blend256Row(destination + row, first + row, second + row, U16x8{} + static_cast<uint16_t>(amount),
                            rowBytes);
    } else {
      doMixRow4(destination + row, first + row, second + row, rowBytes, static_cast<uint32_t>(amount));
    }
  });
}

void doMix(uint8_t* destination, const uint8_t* first, const uint8_t* second, int32_t width, int32_t height,
           int32_t bytesPerPixel, int32_t amount) {
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
  const int64_t bytes = platform::byteCount(width, height, bytesPerPixel);
  if (width <= 0 || height <= 0 || bytes < 0) return;
  const auto size = static_cast<std::size_t>(bytes);
  // The copy of the first source would come first and replace the second,
  // whatever the amount.
  if (destination == second) {
    if (destination != first) platform::parallelCopy(destination, first, size);
    return;
  }
  // The second source whole; the copy of the first before it shows nowhere.
  if (amount >= 255) {
    platform::parallelCopy(destination, second, size);
    return;
  }
  // Blending from the first source reads what the copy would have put there.
  doMixBlend(destination, first, second, width, height, bytesPerPixel, std::max(amount, 0));
}

void mixFxAmount(uint8_t* destination, const uint8_t* unprocessed, const uint8_t* effected, int32_t width,
                 int32_t height, int32_t bytesPerPixel, int32_t amount) {
  if (amount < 0 || amount > 255 || width <= 0 || height <= 0) return;
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
  // The ends are plain copies: 0 gives the unprocessed eye, 255 the effected
  // colours (the alpha is the unprocessed eye's either way).
  const int64_t count = platform::byteCount(width, height, bytesPerPixel);
  if (count <= 0) return;
  const auto bytes = static_cast<std::size_t>(count);
  if (amount == 0 || (amount == 255 && bytesPerPixel == 3)) {
    const uint8_t* from = amount == 0 ? unprocessed : effected;
    if (destination != from) platform::parallelCopy(destination, from, bytes);
    return;
  }
  if (bytesPerPixel == 4) mixRows<4>(destination, unprocessed, effected, width, height, static_cast<uint32_t>(amount));
  if (bytesPerPixel == 3) mixRows<3>(destination, unprocessed, effected, width, height, static_cast<uint32_t>(amount));
}

}  // namespace shell
