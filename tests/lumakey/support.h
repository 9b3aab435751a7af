#pragma once
// Shared by the luma-key tests: parameter sets by name and the effect's state
// made by its own creation halves without the shell around it.

#include <cstdint>

#include "effects/lumakey/hooks.h"
#include "tests/support/effect_state.h"
#include "tests/support/parameter_sets.h"

namespace lumakey::testing {

using Parameters = testsupport::ParameterSets<kGlowPullParameters>;
using Values = Parameters::Values;
using testsupport::Changes;

inline Values defaults() { return Parameters::defaults(); }
inline Values with(const Changes& changes, Values values = defaults()) { return Parameters::with(changes, values); }

// The state as creation leaves it: black zoom images, the library's table.
class State : public testsupport::EffectState {
 public:
  State(int32_t width, int32_t height, int32_t bytesPerPixel) : EffectState(kGlowPull1, width, height, bytesPerPixel) {}
  LumaKeyState& get() { return stateOf(obj()); }
};

}  // namespace lumakey::testing
