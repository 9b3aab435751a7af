#pragma once
// The particle cloud: up to 1024 particles in a cube of cloudSize units about
// the origin (frame pixels), pulled by eight fixed attractors. Seeded once per
// instance, then one step per frame; both eyes see the same cloud.

#include <array>
#include <cstdint>

#include "platform/attractor.h"
#include "platform/random.h"

namespace painterly {

using platform::RandomDraw;

struct Particle {
  float x;
  float y;
  float z;
  int32_t c2;  // colour indices 64..255 into the mode's lutR, lutG, lutB
  int32_t c1;
  int32_t c0;
};

struct ParticleVelocity {
  float vx;
  float vy;
  float vz;
};

using platform::Attractor;

inline constexpr int32_t kParticleCapacity = 1024;
inline constexpr int32_t kAttractors = 8;

struct Cloud {
  bool particlesSeeded = false;
  std::array<Attractor, kAttractors> attractors{};
  std::array<Particle, kParticleCapacity> particles{};
  std::array<ParticleVelocity, kParticleCapacity> particleVelocities{};
  int32_t particleCount = kParticleCapacity;  // the live ones, 1..1024, set every frame
  int32_t particleCapacity = kParticleCapacity;
};

// The cube's edge, trunc(1.2 x max(width, height)), and its half in float,
// 0.5 x (1.2 x max(width, height)). 64-bit: no size overflows it.
struct CloudExtent {
  int64_t cloudSize;
  float cloudHalf;
};
CloudExtent cloudExtent(int32_t width, int32_t height);

// What one step reads besides the cloud.
struct CloudStep {
  float cloudHalf;
  float frameScale;  // width / 384
  float particleSpeed;
  int32_t attractorCount;
};

// Every particle of the capacity and the eight attractors from `draw`, nine
// draws per particle (position, colours c0 first, velocity) and three per
// attractor: 9240 in all. Sets particlesSeeded. cloudSize must be at least 1.
void seedParticleCloud(Cloud& cloud, CloudExtent extent, RandomDraw draw);

// Moves particles 0 .. particleCount - 1 one step, in index order.
void advanceParticleCloud(Cloud& cloud, const CloudStep& step);

}  // namespace painterly
