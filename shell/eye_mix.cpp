#include "shell/eye_mix.h"

#include <cstring>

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

}  // namespace shell
