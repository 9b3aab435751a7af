#pragma once
// Shared by the sine-wave tests: what each member of the family is, parameter
// sets, and instances built through the effect's own set-up hooks.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "effects/sinewarp/hooks.h"
#include "effects/sinewarp/state.h"
#include "shell/instance.h"
#include "tests/sinewarp/coordinates.h"
#include "tests/support/effect_state.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for possibly negative (a
// false -Wstringop-overflow), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace sinewarp::testing {

using Values = std::array<float, param::kCount>;

// One member of the family: its deliverable (name, parameter table, hooks)
// and the rows that drive its wave.
struct Member {
  Variant variant;
  const shell::Deliverable& deliverable;
  uint32_t stepAuto;                   // the phase advance per frame
  uint32_t strengthY;
  std::optional<uint32_t> strengthX;  // only the two-axis wave moves columns
};

inline constexpr Member kMembers[] = {
    {Variant::TwoAxis, kRipple1, param::kStepAuto, param::kTwoAxisStrengthY, param::kSineStrengthX},
    {Variant::Diagonal, kRipple2, param::kStepYAuto, param::kSineStrengthY, std::nullopt},
    {Variant::Envelope, kRipple3, param::kStepYAuto, param::kSineStrengthY, std::nullopt},
};

inline const Member& memberOf(Variant v) {
  for (const Member& m : kMembers)
    if (m.variant == v) return m;
  return kMembers[0];
}

inline std::string_view nameOf(Variant v) { return memberOf(v).deliverable.identity.name; }

inline Values defaultsOf(Variant v) {
  Values values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = memberOf(v).deliverable.parameters[i].defaultValue;
  return values;
}

// Both waves' strengths at 0.
inline void silenceWave(Variant v, Values& values) {
  const Member& m = memberOf(v);
  values[m.strengthY] = 0.0f;
  if (m.strengthX) values[*m.strengthX] = 0.0f;
}

// A sine-wave instance made by the effect's set-up hooks alone, as the shell
// would call them, and released by its teardown.
class EffectInstance : public testsupport::EffectState {
 public:
  EffectInstance(Variant variant, int32_t width, int32_t height, int32_t bytesPerPixel)
      : EffectState(memberOf(variant).deliverable, width, height, bytesPerPixel) {}
  SineWarpState& state() { return stateOf(obj()); }
};

}  // namespace sinewarp::testing
