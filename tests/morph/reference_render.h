#pragma once
// The morph render written the plain way: the selected target rebuilt whole on
// every frame, every loop serial and in raster order, the offsets wrapped one
// period at a time, the lookups computed from the wrap rule itself.

#include <array>
#include <cstdint>
#include <vector>

#include "effects/morph/map.h"
#include "effects/morph/state.h"

namespace morphtest {

struct ReferenceState {
  std::vector<morph::MapEntry> current;
  std::array<std::vector<morph::MapEntry>, morph::kTargetCount> targets;
  double phaseX = 0, phaseY = 0, scrollX = 0, scrollY = 0;
  int32_t selectedTarget = 0;
  float morphProgress = 0;
  std::vector<uint8_t> workEye1, workEye2;
};

// A copy of an instance's state right after its set-up, every map as the
// builder calls so far define it.
ReferenceState copyState(const morph::MorphState& state, int32_t width, int32_t height, int32_t bpp);

struct ReferenceFrame {
  int32_t width;
  int32_t height;
  int32_t bpp;
  int32_t orientation;
  const float* params;  // 19 clamped values
  morph::MapBuilders builders;
  const uint8_t* in1;
  const uint8_t* in2;
  uint8_t* out1;
  uint8_t* out2;
};

void referenceFrame(ReferenceState& state, const ReferenceFrame& frame);

}  // namespace morphtest
