#pragma once
// Parameter sets by name over an effect's parameter table, for the tests
// that run the effect in-process and compare it with the plug-in.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/identity.h"

namespace testsupport {

// Parameter changes by name, applied over the defaults.
using Changes = std::vector<std::pair<const char*, float>>;

template <const auto& kTable>
struct ParameterSets {
  static constexpr std::size_t kCount = std::size(kTable);
  using Values = std::array<float, kCount>;

  static Values defaults() {
    Values values{};
    for (std::size_t i = 0; i < kCount; ++i) values[i] = kTable[i].defaultValue;
    return values;
  }

  // kCount for a name not in the table, so that with() throws on it.
  static uint32_t indexOf(std::string_view name) {
    for (std::size_t i = 0; i < kCount; ++i) {
      // The names fill 16 bytes with no terminator when they are that long.
      const char* row = kTable[i].name;
      if (std::string_view(row, strnlen(row, sizeof kTable[i].name)) == name) return uint32_t(i);
    }
    return uint32_t(kCount);
  }

  static Values with(const Changes& changes, Values values = defaults()) {
    for (const auto& [name, value] : changes) values.at(indexOf(name)) = value;
    return values;
  }
};

}  // namespace testsupport
