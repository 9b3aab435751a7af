#pragma once
// Brightness of a pixel as the mean of its first three bytes, rounded down,
// looked up by their sum. A constant: instances on several host threads read
// it while others start, so nothing may ever write it.

#include <array>
#include <cstdint>

namespace shell {

inline constexpr int32_t kLumaTableSize = 768;  // 3 x 255 + 1, rounded up

inline constexpr std::array<int32_t, kLumaTableSize> lumaTable = [] {
  std::array<int32_t, kLumaTableSize> table{};
  for (int32_t i = 0; i < kLumaTableSize; ++i) table[static_cast<std::size_t>(i)] = i / 3;
  return table;
}();

static_assert(lumaTable[0] == 0 && lumaTable[2] == 0 && lumaTable[3] == 1 && lumaTable[765] == 255 &&
              lumaTable[767] == 255);

}  // namespace shell
