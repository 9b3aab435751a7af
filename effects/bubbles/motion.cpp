/*
 * Derives the frame-size quantities, caps how many bubbles are in use, seeds every bubble and
 * attractor from a draw source, and moves the bubbles one step under the attractors' pull.
 * frameQuantities feeds both seedBubbles and motionSettings, and the same scale, range and half
 * shape the seeding and the motion bounds. Seeding has to come first: moveBubbles reads the
 * cloud's positions and velocities and overwrites them in place each step.
 */
#include "effects/bubbles/motion.h"

#include <algorithm>
#include <cmath>

#include "effects/bubbles/bump_table.h"

namespace bubbles {

FrameQuantities frameQuantities(int32_t width, int32_t height) {
  FrameQuantities q{};
  // For 1920 x 1080: scale 2304, range 2304, half 1152, halfInt 1152.
  q.scale = 1.2f * static_cast<float>(std::max(width, height));
  q.range = static_cast<int64_t>(q.scale);
  q.half = 0.5f * q.scale;
  q.halfInt = static_cast<int64_t>(q.half);
  // The sum is taken in 64 bits so that width + height cannot overflow; 1920 + 1080 gives a unit
  // of about 4.46.
  q.unit = static_cast<float>(int64_t{width} + height) / 672.0f;
  q.tableSide = tableSideFor(width, height);
  return q;
}

int32_t lensBudget(int32_t width, float dotScale, float numLenses, int32_t maxLenses) {
  // The divisions below only shrink q. For width 1920, q = 1024; at a dotScale of 0.5 the third
  // branch leaves 51.2. At or below 0.05 no branch runs and q stays 1024.
  float q = 1966080.0f / static_cast<float>(width);
  if (dotScale > 0.8f) {
    q = q / 100.0f;
  } else if (dotScale > 0.65f) {
    q = q / 70.0f;
  } else if (dotScale > 0.2f) {
    q = q / 20.0f;
  } else if (dotScale > 0.05f) {
    q = q * 0.5f;
  }
  const auto limit = static_cast<int32_t>(q);
  // The count wanted grows from 1 with numLenses. With q = 51.2, dotScale 0.5 and numLenses 1, it
  // is trunc(1 + 50.2 x 0.6) = 31, under the limit of 51.
  const auto wanted = static_cast<int32_t>(1.0f + (q - 1.0f) * (1.1f - dotScale) * numLenses);
  // A limit of 0 stays 0: only the count wanted is raised to 1.
  const int32_t count = wanted > limit ? limit : std::max(wanted, 1);
  return std::min(count, maxLenses);
}

void seedBubbles(Cloud& cloud, const FrameQuantities& q, RandomDraw draw) {
  cloud.bubblesSeeded = true;
  const int64_t range = q.range, halfInt = q.halfInt;
  // For a draw d of at least 0, positions fall in -halfInt .. range - 1 - halfInt, which is -1152
  // .. 1151 for range 2304. Velocities fall in roughly -0.5 .. 0.5.
  const auto position = [&] { return static_cast<float>(draw() % range) - static_cast<float>(halfInt); };
  const auto velocity = [&] { return static_cast<float>(draw() % range - halfInt) / q.scale; };
  // Every slot up to maxLenses is seeded, not just those in use, so a later, larger lensesInUse
  // finds seeded bubbles.
  for (int32_t i = 0; i < cloud.maxLenses; ++i) {
    Bubble& b = cloud.bubbles[static_cast<std::size_t>(i)];
    b.x = position();
    b.y = position();
    b.z = position();
    b.w = 1.0f;
    BubbleVelocity& v = cloud.bubbleVelocities[static_cast<std::size_t>(i)];
    v.x = velocity();
    v.y = velocity();
    v.z = velocity();
  }
  // The untruncated half here, where the bubbles take the truncated one.
  const auto coordinate = [&] { return static_cast<float>(draw() % range) - q.half; };
  for (Attractor& a : cloud.attractors) {
    a.x = coordinate();
    a.y = coordinate();
    a.z = coordinate();
  }
}

MotionSettings motionSettings(int32_t width, const FrameQuantities& q, float speed) {
  // For width 1920, s = 5. That gives pull -375, maxSpeed 20, bounds -1184 and 1184 when half is
  // 1152, and step = unit x 32 x speed.
  const float s = static_cast<float>(width) / 384.0f;
  return {(-150.0f * s) * (0.1f * s), 4.0f * s, -32.0f - q.half, 32.0f + q.half, q.unit * 32.0f * speed};
}

void moveBubbles(Cloud& cloud, const MotionSettings& m) {
  // Clamping the count keeps j inside the eight-entry attractor array, whatever attractorCount
  // holds.
  const int32_t pulling = std::clamp(cloud.attractorCount, 0, kAttractors);
  // One halving per frame: a fast component slows over several frames.
  const auto damped = [&](float c) { return c > m.maxSpeed || c < -m.maxSpeed ? c * 0.5f : c; };
  // The position stays past the bound; the reversed velocity brings it back.
  const auto bounced = [&](float p, float v) { return p < m.lower || p > m.upper ? -v : v; };
  // Bounding by maxLenses keeps i inside the arrays.
  const int32_t count = std::min(cloud.lensesInUse, cloud.maxLenses);
  for (int32_t i = 0; i < count; ++i) {
    Bubble& p = cloud.bubbles[static_cast<std::size_t>(i)];
    BubbleVelocity& v = cloud.bubbleVelocities[static_cast<std::size_t>(i)];
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    for (int32_t j = 0; j < pulling; ++j) {
      const Attractor& a = cloud.attractors[static_cast<std::size_t>(j)];
      const float dx = a.x - p.x, dy = a.y - p.y, dz = a.z - p.z;
      // Closer than 1, the pull is that of distance 1.
      const float m1 = std::max(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f);
      // With m3 = |d|^3, each term is d x pull / |d|^3: an inverse-square pull along the unit
      // direction.
      const float m3 = m1 * m1 * m1;
      fx = fx + dx * m.pull / m3;
      fy = fy + dy * m.pull / m3;
      fz = fz + dz * m.pull / m3;
    }
    // Because pull is negative, subtracting f turns the velocity toward the attractors. Damping
    // follows, before the position moves.
    const float vx = damped(v.x - fx), vy = damped(v.y - fy), vz = damped(v.z - fz);
    p.x = p.x + m.step * vx;
    p.y = p.y + m.step * vy;
    p.z = p.z + m.step * vz;
    // The bound is tested on the position just moved, so a bubble that crossed it turns back on
    // the next step.
    v.x = bounced(p.x, vx);
    v.y = bounced(p.y, vy);
    v.z = bounced(p.z, vz);
  }
}

}  // namespace bubbles
