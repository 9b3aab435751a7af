/*
 * Builds an instance's SineWarpState in two steps. setupImages creates the state, hangs it on
 * obj.effect and allocates two zeroed frame-sized feedback images. setupTables then reaches that
 * state through stateOf, so it needs setupImages to have run. It records the variant, the shared
 * sine table and a zero wave phase, and allocates the geometry cache. Each step answers 0, or -1
 * when any allocation fails.
 */
#include "effects/sinewarp/state.h"

#include "platform/buffer.h"

namespace sinewarp {

int setupImages(shell::PlugObj& obj) {
  auto* state = platform::create<SineWarpState>();
  if (state == nullptr) return -1;
  // The state is attached before the image allocations, so a failure after this line still leaves
  // it reachable from obj.
  obj.effect = state;
  state->width = obj.frameWidth;
  state->height = obj.frameHeight;
  const int64_t bytes = platform::byteCount(state->width, state->height, shell::bytesPerPixelForBitDepth(obj.bitDepth));
  state->feedbackEye1 = platform::allocateZeroed<uint8_t>(bytes);
  state->feedbackEye2 = platform::allocateZeroed<uint8_t>(bytes);
  return state->feedbackEye1 != nullptr && state->feedbackEye2 != nullptr ? 0 : -1;
}

template <Variant V>
int setupTables(shell::PlugObj& obj) {
  SineWarpState& state = stateOf(obj);
  state.variant = V;
  state.sinCosTable = platform::sinCosTable();
  state.wavePhase = 0;

  // Only the two-axis wave moves columns, so only its column tables hold one entry per offset.
  const int64_t columnSpan = V == Variant::TwoAxis ? kMaxWaveSpan : 1;
  GeometryCache& cache = state.cache;
  // Every variant gets kMaxWaveSpan row entries per row, because every variant moves rows.
  cache.rowSources = platform::allocateZeroed<int64_t>(platform::byteCount(state.height, kMaxWaveSpan));
  cache.columnSources1 = platform::allocateZeroed<int32_t>(platform::byteCount(state.width, columnSpan));
  cache.columnSources2 = platform::allocateZeroed<int32_t>(platform::byteCount(state.width, columnSpan));
  return cache.rowSources != nullptr && cache.columnSources1 != nullptr && cache.columnSources2 != nullptr ? 0 : -1;
}

// These explicit instantiations provide the header's template for the three variants; other
// variants would not link.
template int setupTables<Variant::TwoAxis>(shell::PlugObj&);
template int setupTables<Variant::Diagonal>(shell::PlugObj&);
template int setupTables<Variant::Envelope>(shell::PlugObj&);

}  // namespace sinewarp
