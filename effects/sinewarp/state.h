#pragma once
// The instance state all three sine-wave deliverables share, kept behind
// PlugObj::effect, and its halves of instance creation.

#include <cstdint>
#include <optional>

#include "effects/sinewarp/warp.h"
#include "platform/buffer.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace sinewarp {

// At most 2 x 128 + 1 distinct wave offsets along one axis.
inline constexpr int32_t kMaxWaveSpan = 257;

// The inputs a table of the fused frame pass was built from; floats as their
// bit patterns. The frame size and the variant are the instance's own and
// never change.
struct RowKey {
  int32_t amplitudeY;
  int32_t envelopeStep;  // Envelope's row step, which sets its row amplitudes; 0 for the others
  int32_t bytesPerPixel;
  uint32_t zs, zd, zf;
  bool operator==(const RowKey&) const = default;
};
struct ColumnKey {
  int32_t amplitudeX;
  uint32_t zs, zf, centre1, centre2;
  bool operator==(const ColumnKey&) const = default;
};

// What the fused frame pass keeps from frame to frame: source rows and
// columns that depend on the amplitudes, the eye centres and the depth
// factors but not on the wave's phase, so a frame that only moves the wave
// re-reads them.
struct GeometryCache {
  platform::Buffer<int64_t> rowSources;      // per row, kMaxWaveSpan byte offsets of source rows by wave offset
  platform::Buffer<int32_t> columnSources1;  // eye 1: per column, by wave offset for TwoAxis
  platform::Buffer<int32_t> columnSources2;
  std::optional<RowKey> rowKey;  // empty until the table is first built
  std::optional<ColumnKey> columnKey;
};

struct SineWarpState {
  Variant variant;  // set with the tables
  int32_t width;
  int32_t height;
  platform::Buffer<uint8_t> feedbackEye1;  // persistent, fed with the warped input every frame
  platform::Buffer<uint8_t> feedbackEye2;
  const SinCosEntry* sinCosTable;  // the library's shared table
  int32_t wavePhase;  // 0 .. 65535
  GeometryCache cache;
};

// The state behind an instance or a frame.
inline SineWarpState& stateOf(auto& owner) { return shell::effectState<SineWarpState>(owner); }

// Before the parameter slots: the state with its two zeroed feedback images.
int setupImages(shell::PlugObj& obj);
// After fMultiReady: the sine table, the wave phase and the fused pass's
// tables (column tables sized for the variant).
template <Variant V>
int setupTables(shell::PlugObj& obj);

}  // namespace sinewarp
