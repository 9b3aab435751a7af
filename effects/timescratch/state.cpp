/*
 * Builds an instance's time-scratch state in two steps: setupHistory allocates the state and every
 * history frame, then setupControls, instantiated per variation, seeds the ring index and smoothed
 * controls from the parameter defaults.
 */
#include "effects/timescratch/state.h"

#include "platform/buffer.h"
#include "shell/deliverable.h"

namespace timescratch {

int setupHistory(shell::PlugObj& obj) {
  auto* state = platform::create<ScratchState>();
  if (state == nullptr) return -1;
  // The state is attached before any frame is allocated, so it stays reachable through obj even
  // when a later allocation fails.
  obj.effect = state;
  state->width = obj.frameWidth;
  state->height = obj.frameHeight;
  state->bytesPerPixel = shell::bytesPerPixelForBitDepth(obj.bitDepth);
  // For example, 1920 x 1080 x 4 gives 8,294,400 bytes per frame, so the 128 history frames come
  // to about 1.06 GB.
  const int64_t bytes = platform::byteCount(state->width, state->height, state->bytesPerPixel);
  HistoryRing& ring = state->ring;
  for (int32_t i = 0; i < kHistorySlots; ++i) {
    for (auto* eye : {&ring.eye1, &ring.eye2}) {
      (*eye)[i] = platform::allocatePages<uint8_t>(bytes);
      if ((*eye)[i] == nullptr) {
        // Gigabytes that a failed instance must not keep while the shell unwinds.
        ring = HistoryRing{};
        return -1;
      }
    }
  }
  ring.blank = platform::allocatePages<uint8_t>(bytes);
  if (ring.blank == nullptr) {
    ring = HistoryRing{};
    return -1;
  }
  return 0;
}

template <class V>
int setupControls(shell::PlugObj& obj) {
  ScratchState& state = stateOf(obj);
  state.ring.index = 0;
  std::array<float, V::kCount> defaults{};
  for (uint32_t i = 0; i < V::kCount; ++i) defaults[i] = obj.deliverable->parameters[i].defaultValue;
  state.smoothed = creationValues<V>(std::span<const float, V::kCount>(defaults));
  return 0;
}

// Instantiated here for both variations, since the template body lives only in this file.
template int setupControls<Variation1>(shell::PlugObj&);
template int setupControls<Variation2>(shell::PlugObj&);

}  // namespace timescratch
