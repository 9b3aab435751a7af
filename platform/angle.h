#pragma once
// Angles brought into one turn.

#include <cmath>

namespace platform {

// `while (a > turn) a -= turn; while (a < 0) a += turn;` one turn at a time,
// as the effects' rotations wrap. The angles sliders give are a few turns
// at most and take exactly those steps; one further out is first reduced by
// fmod and one that is not finite becomes 0, so that no value keeps a frame
// turning forever.
template <class F>
F wrapAngle(F a, F turn) {
  constexpr F kTurnsStepped = 8;
  if (!std::isfinite(a)) return F(0);
  if (a > kTurnsStepped * turn || a < -kTurnsStepped * turn) a = std::fmod(a, turn);
  while (a > turn) a -= turn;
  while (a < F(0)) a += turn;
  return a;
}

}  // namespace platform
