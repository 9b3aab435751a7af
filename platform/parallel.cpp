#include "platform/parallel.h"

#include <cstring>

namespace platform {

void parallelCopy(const void* source, void* const* destinations, int count, std::size_t bytes) {
  // Blocks small enough to share a frame among the threads, large enough that
  // a small image stays one plain copy.
  constexpr std::size_t kBlock = std::size_t{1} << 19;
  const auto* from = static_cast<const uint8_t*>(source);
  const int64_t blocks = static_cast<int64_t>((bytes + kBlock - 1) / kBlock);
  const auto copyBlock = [&](int64_t b) {
    const std::size_t offset = static_cast<std::size_t>(b) * kBlock;
    const std::size_t length = bytes - offset < kBlock ? bytes - offset : kBlock;
    for (int i = 0; i < count; ++i) std::memcpy(static_cast<uint8_t*>(destinations[i]) + offset, from + offset, length);
  };
  if (blocks <= 1) {
    if (bytes > 0) copyBlock(0);
    return;
  }
  parallelFor(0, blocks, copyBlock);
}

}  // namespace platform
