#pragma once
// Shared by the luma-key tests: parameter sets by name and the effect's state
// made by its own creation halves without the shell around it.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/lumakey/identity.h"

namespace lumakey::testing {

using Values = std::array<float, param::kCount>;

inline Values defaults() {
  Values values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = kGlowPullParameters[i].defaultValue;
  return values;
}

using Changes = std::vector<std::pair<const char*, float>>;

inline uint32_t indexOf(const char* name) {
  for (uint32_t i = 0; i < param::kCount; ++i) {
    if (std::string_view(kGlowPullParameters[i].name) == name) return i;
  }
  return param::kCount;
}

inline Values with(const Changes& changes, Values values = defaults()) {
  for (const auto& [name, value] : changes) values.at(indexOf(name)) = value;
  return values;
}

// The state as creation leaves it: black zoom images, the library's table.
class State {
 public:
  State(int32_t width, int32_t height, int32_t bytesPerPixel) {
    obj_.frameWidth = width;
    obj_.frameHeight = height;
    obj_.bitDepth = bytesPerPixel == 4 ? 2 : 1;
    ok_ = setupImages(obj_) == 0 && setupTable(obj_) == 0;
  }
  ~State() { teardown(obj_); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  bool ok() const { return ok_; }
  LumaKeyState& get() { return stateOf(obj_); }

 private:
  shell::PlugObj obj_{};
  bool ok_ = false;
};

}  // namespace lumakey::testing
