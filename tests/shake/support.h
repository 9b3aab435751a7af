#pragma once
// Shared by the camera-shake tests: parameter sets by name, generators that
// count or script their draws, and the effect's state made by its own
// creation halves without the shell around it.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/shake/identity.h"
#include "platform/random.h"

namespace shake::testing {

using Values = std::array<float, param::kCount>;

inline Values defaults() {
  Values values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = kJitterParameters[i].defaultValue;
  return values;
}

using Changes = std::vector<std::pair<const char*, float>>;

inline uint32_t indexOf(const char* name) {
  for (uint32_t i = 0; i < param::kCount; ++i) {
    if (std::string_view(kJitterParameters[i].name) == name) return i;
  }
  return param::kCount;
}

inline Values with(const Changes& changes, Values values = defaults()) {
  for (const auto& [name, value] : changes) values.at(indexOf(name)) = value;
  return values;
}

// The library's generator started afresh, its draws counted.
class CountingDraws {
 public:
  int operator()() {
    ++count_;
    return generator_.next();
  }
  int64_t count() const { return count_; }

 private:
  platform::RandomGenerator generator_;
  int64_t count_ = 0;
};

// The given outputs in turn, then the last one again and again; counted.
class ScriptedDraws {
 public:
  explicit ScriptedDraws(std::vector<int> outputs) : outputs_(std::move(outputs)) {}
  int operator()() {
    const std::size_t i = count_ < outputs_.size() ? count_ : outputs_.size() - 1;
    ++count_;
    return outputs_[i];
  }
  std::size_t count() const { return count_; }

 private:
  std::vector<int> outputs_;
  std::size_t count_ = 0;
};

// The state as creation leaves it: black previous outputs, channels at rest.
class State {
 public:
  State(int32_t width, int32_t height, int32_t bytesPerPixel) {
    obj_.frameWidth = width;
    obj_.frameHeight = height;
    obj_.bitDepth = bytesPerPixel == 4 ? 2 : 1;
    ok_ = setupFrames(obj_) == 0 && setupChannels(obj_) == 0;
  }
  ~State() { teardown(obj_); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  bool ok() const { return ok_; }
  ShakeState& get() { return stateOf(obj_); }

 private:
  shell::PlugObj obj_{};
  bool ok_ = false;
};

}  // namespace shake::testing
