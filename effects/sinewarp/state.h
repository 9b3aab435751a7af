#pragma once
// The instance state all three sine-wave deliverables share, kept behind
// PlugObj::effect, and its halves of instance creation and teardown.

#include <cstdint>

#include "effects/sinewarp/warp.h"
#include "shell/instance.h"

namespace sinewarp {

// At most 2 x 128 + 1 distinct wave offsets along one axis.
inline constexpr int32_t kMaxWaveSpan = 257;

// What the fused frame pass keeps from frame to frame: source rows and
// columns that depend on the frame size, the amplitudes, the eye centres and
// the depth factors but not on the wave's phase, so a frame that only moves
// the wave re-reads them. Each key holds the bit patterns of the inputs its
// table was built from.
struct GeometryCache {
  int64_t* rowSources;       // per row, kMaxWaveSpan byte offsets of source rows by wave offset
  int32_t* columnSources1;   // eye 1: per column, by wave offset for TwoAxis
  int32_t* columnSources2;
  int32_t columnSpan;        // wave offsets the column tables can hold: 1 or kMaxWaveSpan
  uint32_t rowKey[8];
  uint32_t columnKey[8];
  bool rowValid;
  bool columnValid;
};

struct SineWarpState {
  Variant variant;  // set with the tables
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  uint8_t* feedbackEye1;  // persistent, fed with the warped input every frame
  uint8_t* feedbackEye2;
  uint8_t* workEye1;      // this frame's remap result (straightforward path)
  uint8_t* workEye2;
  SinCosEntry* sinCosTable;
  int32_t wavePhase;      // 0 .. 65535
  WarpPoint* warpMapEye1; // rewritten every frame (straightforward path)
  WarpPoint* warpMapEye2;
  GeometryCache cache;
};

inline SineWarpState& stateOf(shell::PlugObj& obj) { return *static_cast<SineWarpState*>(obj.effect); }

// Before the parameter slots: the state with its four zeroed eye images.
int setupImages(shell::PlugObj& obj);
// After fMultiReady: the sine table, the wave phase, both warp maps holding
// the identity, and the fused pass's tables (column tables sized for the variant).
template <Variant V>
int setupTables(shell::PlugObj& obj);
// Releases whatever the set-up reached.
void teardown(shell::PlugObj& obj);

}  // namespace sinewarp
