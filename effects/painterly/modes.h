#pragma once
// The nine painter modes: how many particles fly and how fast, how large the
// dots are, which colours they take and how the shading treats thinly
// painted pixels.

#include <array>
#include <cstdint>

namespace painterly {

struct ModeRecord {
  float speedMul;  // particle speed = (speedMul x "Speed" + speedAdd) x width / 384
  float speedAdd;
  float dotMul;    // dot size = (dotMul x "Dot Scale" + dotAdd) x width / 384
  float dotAdd;
  // Shading: a value below threshold 1 becomes substitute 1, then one below
  // threshold 2 becomes substitute 2.
  int32_t densityThreshold1;
  int32_t densitySubstitute1;
  int32_t densityThreshold2;
  int32_t densitySubstitute2;
  std::array<uint8_t, 256> lutR;  // dot colour of canvas byte 2, by the particle's c2
  std::array<uint8_t, 256> lutG;  // byte 1, by c1
  std::array<uint8_t, 256> lutB;  // byte 0, by c0
  int32_t countMul;               // particle count = trunc(countMul x "Num Particles" + 10), 1 to 1024
  int32_t attractorCount;         // the first attractorCount attractors pull
};

inline constexpr int32_t kModeCount = 9;
using ModeTable = std::array<ModeRecord, kModeCount>;

// Fills all nine records.
void makeModes(ModeTable& modes);

// The record "Mode" picks: trunc(8 x value), below 0 taken as 0 and 8 or more
// as 8 (so 8 only at 1.0 among clamped values).
constexpr int32_t modeIndex(float mode) {
  const float scaled = 8.0f * mode;
  if (!(scaled >= 0.0f)) return 0;
  if (scaled >= 8.0f) return 8;
  return static_cast<int32_t>(scaled);
}

// The brightening curve of modes 0, 2 and 4: s(s(s(i))), s(x) =
// trunc(256 sin(x pi / 512)), clamped to 0..255.
uint8_t steepCurve(int32_t i);

}  // namespace painterly
