#include "shell/params.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace shell {

void formatParameterDisplay(ParamSlot& slot) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%f",
                              static_cast<double>(slot.value.load(std::memory_order_relaxed)));
  const std::size_t length = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), 15);
  char image[16];
  std::memset(image, ' ', sizeof image);
  std::memcpy(image, text, length);
  image[length] = '\0';
  // A text of 8 characters or more has its zero in the second word; a shorter
  // one (nan, inf) ends the second word with a zero too, so that any mix of
  // two threads' words holds a zero.
  if (length < 8) image[15] = '\0';
  for (int i = 0; i < 2; ++i) {
    uint64_t word;
    std::memcpy(&word, image + 8 * i, sizeof word);
    slot.display[i].store(word, std::memory_order_relaxed);
  }
}

ParameterSnapshot takeParameterSnapshot(std::span<ParamSlot> slots) {
  ParameterSnapshot values{};
  values.count = std::min<std::size_t>(slots.size(), kMaxParameters);
  for (std::size_t i = 0; i < values.count; ++i) {
    float seen = slots[i].value.load(std::memory_order_relaxed);
    const float clamped = clampParameter(seen);
    // Bit patterns, so that NaN and -0 are rewritten too.
    if (std::bit_cast<uint32_t>(clamped) != std::bit_cast<uint32_t>(seen)) {
      slots[i].value.compare_exchange_strong(seen, clamped, std::memory_order_relaxed);
    }
    values.value[i] = clamped;
  }
  return values;
}

}  // namespace shell
