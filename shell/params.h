#pragma once
// Per-instance parameter slots.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace shell {

struct ParamSlot {
  // A host's interface thread may set a parameter while its video thread
  // runs a frame of the same instance: every access is atomic (relaxed, as
  // nothing else is ordered by it).
  std::atomic<float> value;
  // The display text, 16 bytes handed to the host, which may read them while
  // another of its threads asks for them again: written in whole words, so
  // that any mix of two threads' words still holds a zero.
  std::atomic<uint64_t> display[2];
  const char* displayText() const { return reinterpret_cast<const char*>(display); }
};
static_assert(std::atomic<uint64_t>::is_always_lock_free && sizeof(std::atomic<uint64_t>[2]) == 16);
static_assert(std::atomic<float>::is_always_lock_free && sizeof(std::atomic<float>) == sizeof(float));

inline constexpr uint32_t kMaxParameters = 32;

// getParameterDisplay: spaces, then the value's "%f" text and its zero byte
// from the first byte; the spaces after the zero stay. A text longer than 15
// characters is cut to 15 so the zero byte still fits. A text shorter than 8
// characters (nan, inf) also gets a zero in the last byte, so that a host
// reading while another thread rewrites the words never reads past the 16
// bytes. Safe from any thread.
void formatParameterDisplay(ParamSlot& slot);

// The per-frame clamp to [0, 1] (min with 1, then max with 0); not-a-number
// becomes 0 so layout indices are always defined.
inline float clampParameter(float value) {
  if (std::isnan(value)) return 0.0f;
  return std::max(0.0f, std::min(1.0f, value));
}

// One frame's clamped copy of the parameter slots: every step of the frame
// reads it and never the slots, so a value set during the frame cannot reach
// it half-way.
struct ParameterSnapshot {
  std::array<float, kMaxParameters> value;
  std::size_t count;
  std::span<const float> all() const { return {value.data(), count}; }
};

// The first `count` slots clamped, as values for this frame. Each slot also
// gets its clamped value back, so that a host reads it as the frame saw it,
// unless the host set it again since it was read: that value is kept for the
// next frame.
ParameterSnapshot takeParameterSnapshot(std::span<ParamSlot> slots);

}  // namespace shell
