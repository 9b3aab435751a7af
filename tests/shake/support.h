#pragma once
// Shared by the camera-shake tests: parameter sets by name, generators that
// count or script their draws, and the effect's state made by its own
// creation halves without the shell around it.

#include <cstdint>
#include <utility>
#include <vector>

#include "effects/shake/hooks.h"
#include "tests/support/effect_state.h"
#include "tests/support/counting_draws.h"
#include "tests/support/parameter_sets.h"

namespace shake::testing {

using Parameters = testsupport::ParameterSets<kJitterParameters>;
using Values = Parameters::Values;
using testsupport::Changes;

inline Values defaults() { return Parameters::defaults(); }
inline Values with(const Changes& changes, Values values = defaults()) { return Parameters::with(changes, values); }

using testsupport::CountingDraws;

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
class State : public testsupport::EffectState {
 public:
  State(int32_t width, int32_t height, int32_t bytesPerPixel) : EffectState(kJitter1, width, height, bytesPerPixel) {}
  ShakeState& get() { return stateOf(obj()); }
};

}  // namespace shake::testing
