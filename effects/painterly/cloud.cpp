/*
 * Sizes a cubic cloud at 1.2 times the frame's larger side and seeds particle positions, colours,
 * velocities and attractors from the caller's draw. Each frame then moves the first particleCount
 * particles under inverse-square pulls toward the attractors, halving any fast velocity component
 * and reversing it past the walls. Seeding fills particleCapacity records, so it has to run before
 * any advance, with particleCount no larger than the capacity.
 */
#include "effects/painterly/cloud.h"

#include <algorithm>
#include <cmath>

namespace painterly {

CloudExtent cloudExtent(int32_t width, int32_t height) {
  const float size = 1.2f * static_cast<float>(std::max(width, height));
  // A 1920 x 1080 frame gives size 2304 and half 1152.
  return {static_cast<int64_t>(size), 0.5f * size};
}

void seedParticleCloud(Cloud& cloud, CloudExtent extent, RandomDraw draw) {
  cloud.particlesSeeded = true;
  const int64_t size = extent.cloudSize;
  const auto h = static_cast<int64_t>(extent.cloudHalf);
  const float edge = 2.0f * extent.cloudHalf;
  // With size 2304 and h 1152, positions run from -1152 to 1151.
  const auto position = [&] { return static_cast<float>(draw() % size) - static_cast<float>(h); };
  const auto colour = [&] { return static_cast<int32_t>(draw() % 192 + 64); };
  const auto velocity = [&] { return static_cast<float>(draw() % size - h) / edge; };
  for (int32_t i = 0; i < cloud.particleCapacity; ++i) {
    Particle& p = cloud.particles[static_cast<std::size_t>(i)];
    p.x = position();
    p.y = position();
    p.z = position();
    // The record's last colour is drawn first.
    p.c0 = colour();
    p.c1 = colour();
    p.c2 = colour();
    ParticleVelocity& v = cloud.particleVelocities[static_cast<std::size_t>(i)];
    v.vx = velocity();
    v.vy = velocity();
    v.vz = velocity();
  }
  // The attractors are drawn after every particle, so the order of draws fixes which values each
  // one gets.
  const auto coordinate = [&] { return static_cast<float>(draw() % size - size / 2); };
  for (Attractor& a : cloud.attractors) {
    a.x = coordinate();
    a.y = coordinate();
    a.z = coordinate();
  }
}

void advanceParticleCloud(Cloud& cloud, const CloudStep& step) {
  const float limit = 4.0f * step.frameScale;
  // This works out to -15 x frameScale squared: negative, so subtracting dx x k moves the velocity
  // toward the attractor.
  const float forceConstant = (-150.0f * step.frameScale) * (0.1f * step.frameScale);
  const float bound = step.cloudHalf + 32.0f;
  // Never reads past kAttractors attractors, however many the step asks for.
  const int32_t pulling = std::min(step.attractorCount, kAttractors);
  // One halving per frame, so a fast component decays over several frames.
  const auto limited = [limit](float v) { return v > limit || v < -limit ? v * 0.5f : v; };
  const auto bounced = [bound](float p, float v) { return p < -bound || p > bound ? -v : v; };
  for (int32_t i = 0; i < cloud.particleCount; ++i) {
    Particle& p = cloud.particles[static_cast<std::size_t>(i)];
    ParticleVelocity& v = cloud.particleVelocities[static_cast<std::size_t>(i)];
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    for (int32_t j = 0; j < pulling; ++j) {
      const Attractor& a = cloud.attractors[static_cast<std::size_t>(j)];
      const float dx = a.x - p.x, dy = a.y - p.y, dz = a.z - p.z;
      float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      // The floor keeps k finite for a particle sitting on an attractor, bounding its magnitude by
      // |forceConstant|.
      if (dist < 1.0f) dist = 1.0f;
      const float k = forceConstant / (dist * dist * dist);
      fx = fx + dx * k;
      fy = fy + dy * k;
      fz = fz + dz * k;
    }
    // At frameScale 1 the limit is 4, so a component of 10 becomes 5 this frame.
    const float vx = limited(v.vx - fx), vy = limited(v.vy - fy), vz = limited(v.vz - fz);
    // Not clamped: a particle outside the box is carried back by its reversed velocity.
    p.x = p.x + step.particleSpeed * vx;
    p.y = p.y + step.particleSpeed * vy;
    p.z = p.z + step.particleSpeed * vz;
    // The test uses the new position against half + 32; the reversed velocity takes effect on the
    // next step.
    v.vx = bounced(p.x, vx);
    v.vy = bounced(p.y, vy);
    v.vz = bounced(p.z, vz);
  }
}

}  // namespace painterly
