#pragma once
// What the shell hands an effect for one frame. The effect sees this and its
// own state, never the instance: the shell owns the frame records, the
// parameter slots and the conversions around the effect.

#include <cstddef>
#include <cstdint>
#include <span>

namespace shell {

// Both eyes of a frame: the converted input eyes, only read (the two may be
// one buffer), and the eyes the output conversion reads, W x H pixels each.
struct Eyes {
  const uint8_t* input[2];
  uint8_t* output[2];
};

struct FrameContext {
  void* state;  // the effect's own, made by its set-up hooks
  // One value per parameter row, clamped to [0, 1] when the frame started: a
  // host that sets a parameter meanwhile changes the next frame, not this one.
  std::span<const float> values;
  Eyes eyes;
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;  // 3 or 4: the shell refuses any other before the effect runs
  int32_t orientation;    // 1 origin top left, 2 bottom left, as the host gave it

  // The values as a table of the effect's own length, which the deliverable's
  // record guarantees.
  template <std::size_t N>
  std::span<const float, N> valuesOf() const {
    return values.first<N>();
  }
};

// The effect's state, of the type its set-up hooks made.
template <class State>
State& effectState(const FrameContext& frame) {
  return *static_cast<State*>(frame.state);
}

}  // namespace shell
