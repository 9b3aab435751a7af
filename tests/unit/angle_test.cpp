// Angles wrapped into one turn: the effects' own stepping for every angle a
// slider gives, and an end for any other.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/angle.h"

namespace {

// Reference stepping: values already in [0, turn] come back as they are, so turn itself stays turn
// rather than becoming 0.
template <class F>
F stepped(F a, F turn) {
  while (a > turn) a -= turn;
  while (a < F(0)) a += turn;
  return a;
}

template <class F>
void expectSteppedWithinEightTurns(F turn) {
  for (int i = -3990; i <= 3990; ++i) {
    // Covers just under eight turns each way, plus an offset that follows the sign of i; for
    // example, i = 1000 gives 2 turns + 6e-3.
    const F a = F(i) * turn / F(500) + F(i % 7) * F(1e-3);
    ASSERT_EQ(platform::wrapAngle(a, turn), stepped(a, turn)) << a;
  }
  // Exact multiples and the value just below turn, where the stepping loops stop at their
  // boundaries.
  for (F a : {turn, -turn, F(0), -F(0), F(8) * turn, -F(8) * turn, std::nextafter(turn, F(0))}) {
    ASSERT_EQ(platform::wrapAngle(a, turn), stepped(a, turn)) << a;
  }
}

TEST(WrapAngle, StepsAsTheEffectsDoForTheAnglesSlidersGive) {
  expectSteppedWithinEightTurns(2.0f * 3.14159265358979323846f);
  expectSteppedWithinEightTurns(2.0 * std::numbers::pi);
}

TEST(WrapAngle, AnyOtherValueEndsInOneTurn) {
  const float turn = 2.0f * 3.14159265358979323846f;
  for (float a : {1e30f, -1e30f, 3e9f, -7e5f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    const float w = platform::wrapAngle(a, turn);
    // A NaN result fails here, since both comparisons are false for NaN.
    EXPECT_TRUE(w >= 0.0f && w <= turn) << a << " gives " << w;
  }
  EXPECT_EQ(platform::wrapAngle(std::numeric_limits<double>::infinity(), 2.0 * std::numbers::pi), 0.0);
}

}  // namespace
