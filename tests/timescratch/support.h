#pragma once
// Shared by the in-process time-scratch tests: each variation with its
// deliverable, and instances built by the effect's own set-up hooks.

#include <array>
#include <cstdint>
#include <span>

#include "effects/timescratch/frame.h"
#include "effects/timescratch/hooks.h"
#include "shell/instance.h"
#include "tests/support/effect_state.h"

namespace timescratch::testing {

template <class V>
constexpr const shell::Deliverable& deliverableOf() {
  if constexpr (V::kWindows) {
    return kScratch2;
  } else {
    return kScratch1;
  }
}

template <class V>
using Values = std::array<float, V::kCount>;

template <class V>
Values<V> defaultsOf() {
  Values<V> values{};
  for (uint32_t i = 0; i < V::kCount; ++i) values[i] = deliverableOf<V>().parameters[i].defaultValue;
  return values;
}

// A time-scratch instance made by the effect's set-up hooks alone, as the
// shell would call them, and released by its teardown.
template <class V>
class EffectInstance : public testsupport::EffectState {
 public:
  EffectInstance(int32_t width, int32_t height, int32_t bytesPerPixel)
      : testsupport::EffectState(deliverableOf<V>(), width, height, bytesPerPixel) {}
  ScratchState& state() { return stateOf(obj()); }
  std::span<const uint8_t> slot(int eye, int32_t s) {
    const auto& ring = eye == 1 ? state().ring.eye1 : state().ring.eye2;
    return {ring[std::size_t(s)].get(), imageBytes()};
  }
  void run(const Values<V>& values, const shell::Eyes& eyes) {
    runEffect<V>(state(), std::span<const float, V::kCount>(values), eyes);
  }
};

}  // namespace timescratch::testing
