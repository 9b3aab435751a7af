// The particle cloud: the seeding's draws in their order, and one step's
// force, speed limit, move and bounce, worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/painterly/cloud.h"
#include "tests/painterly/support.h"

namespace painterly {
namespace {

using testsupport::ScriptedDraws;

TEST(CloudExtent, FromTheFrameSize) {
  struct Case {
    int32_t w, h;
    int64_t size;
    float half;
  };
  for (const Case& c : {Case{1920, 1080, 2304, 1152.0f}, {384, 216, 460, 230.4f}, {1080, 1920, 2304, 1152.0f},
                        {1, 1, 1, 0.6f}}) {
    const CloudExtent e = cloudExtent(c.w, c.h);
    EXPECT_EQ(e.cloudSize, c.size) << c.w << " x " << c.h;
    EXPECT_FLOAT_EQ(e.cloudHalf, c.half) << c.w << " x " << c.h;
  }
}

// Particle i takes draws 9i + 1 .. 9i + 9: position, colours c0 first, then
// velocity; the attractors the 24 after all 1024 particles.
TEST(CloudSeeding, DrawsInOrder) {
  Cloud cloud;
  cloud.particleCount = 3;  // all 1024 are seeded whatever the live count
  ScriptedDraws draws{7};
  seedParticleCloud(cloud, cloudExtent(1920, 1080), RandomDraw(draws));
  EXPECT_EQ(draws.count, 9240);
  EXPECT_TRUE(cloud.particlesSeeded);
  const auto draw = [](int64_t n) { return int64_t((n * 7) % 32768); };
  for (int i : {0, 1, 1023}) {
    SCOPED_TRACE(i);
    const int64_t n = 9 * i;
    const Particle& p = cloud.particles[std::size_t(i)];
    EXPECT_EQ(p.x, float(draw(n + 1) % 2304) - 1152.0f);
    EXPECT_EQ(p.y, float(draw(n + 2) % 2304) - 1152.0f);
    EXPECT_EQ(p.z, float(draw(n + 3) % 2304) - 1152.0f);
    EXPECT_EQ(p.c0, draw(n + 4) % 192 + 64);
    EXPECT_EQ(p.c1, draw(n + 5) % 192 + 64);
    EXPECT_EQ(p.c2, draw(n + 6) % 192 + 64);
    const ParticleVelocity& v = cloud.particleVelocities[std::size_t(i)];
    EXPECT_EQ(v.vx, float(draw(n + 7) % 2304 - 1152) / 2304.0f);
    EXPECT_EQ(v.vy, float(draw(n + 8) % 2304 - 1152) / 2304.0f);
    EXPECT_EQ(v.vz, float(draw(n + 9) % 2304 - 1152) / 2304.0f);
  }
  // Particle 0 by hand: draws 7, 14, 21 .. 63.
  EXPECT_EQ(cloud.particles[0].x, 7.0f - 1152.0f);
  EXPECT_EQ(cloud.particles[0].c0, 28 + 64);
  EXPECT_EQ(cloud.particleVelocities[0].vz, (63.0f - 1152.0f) / 2304.0f);
  for (int a = 0; a < kAttractors; ++a) {
    const int64_t n = 9216 + 3 * a;
    EXPECT_EQ(cloud.attractors[std::size_t(a)].x, float(draw(n + 1) % 2304 - 1152)) << a;
    EXPECT_EQ(cloud.attractors[std::size_t(a)].y, float(draw(n + 2) % 2304 - 1152)) << a;
    EXPECT_EQ(cloud.attractors[std::size_t(a)].z, float(draw(n + 3) % 2304 - 1152)) << a;
  }
}

TEST(CloudSeeding, ValuesStayInTheirRanges) {
  Cloud cloud;
  testing::CountingDraws draws;
  seedParticleCloud(cloud, cloudExtent(384, 216), RandomDraw(draws));  // size 460, h 230
  for (const Particle& p : cloud.particles) {
    for (float c : {p.x, p.y, p.z}) ASSERT_TRUE(c >= -230.0f && c <= 229.0f) << c;
    for (int32_t c : {p.c0, p.c1, p.c2}) ASSERT_TRUE(c >= 64 && c <= 255) << c;
  }
  for (const ParticleVelocity& v : cloud.particleVelocities) {
    for (float c : {v.vx, v.vy, v.vz}) ASSERT_TRUE(c >= -0.5f && c < 0.5f) << c;
  }
}

// A cloud of particles with no attractor pulling unless a case asks for one.
struct StepCase {
  const char* name;
  float frameScale;
  float x, vx;             // particle 0 on the x axis, at rest on the others
  float attractorX;        // attractor 0, on the x axis
  int32_t attractorCount;
  float speed;
  std::vector<float> expectedVx;  // after each step
  std::vector<float> expectedX;
};

TEST(CloudStep, ForceLimitMoveAndBounce) {
  // Scale 1: limit 4, force constant -15. Scale 5: limit 20, -375. Half 200: bound 232.
  const StepCase cases[] = {
      {"pulled from 10 away: -15 x 10 / 1000", 1.0f, 0.0f, 0.0f, 10.0f, 1, 1.0f, {0.15f}, {0.15f}},
      {"scale 5: -375 x 10 / 1000", 5.0f, 0.0f, 0.0f, 10.0f, 1, 0.0f, {3.75f}, {0.0f}},
      {"on the attractor: no force", 1.0f, 3.0f, 1.5f, 3.0f, 1, 2.0f, {1.5f}, {6.0f}},
      {"inside distance 1 a spring, then halved", 1.0f, 0.0f, 0.0f, 0.5f, 1, 0.0f, {3.75f}, {0.0f}},
      {"at the limit: kept", 1.0f, 0.0f, 4.0f, 0.0f, 0, 1.0f, {4.0f, 4.0f}, {4.0f, 8.0f}},
      {"above the limit: one halving per frame", 1.0f, 0.0f, 17.0f, 0.0f, 0, 1.0f, {8.5f, 4.25f, 2.125f, 2.125f},
       {8.5f, 12.75f, 14.875f, 17.0f}},
      {"scale 5: 20 kept", 5.0f, 0.0f, 20.0f, 0.0f, 0, 0.0f, {20.0f}, {0.0f}},
      {"scale 5: 21 halved", 5.0f, 0.0f, 21.0f, 0.0f, 0, 0.0f, {10.5f}, {0.0f}},
      {"outside the box: reversed every frame it stays out", 1.0f, 400.0f, 0.25f, 0.0f, 0, 1.0f,
       {-0.25f, 0.25f, -0.25f}, {400.25f, 400.0f, 400.25f}},
      {"at the bound exactly: not outside", 1.0f, 231.5f, 0.5f, 0.0f, 0, 1.0f, {0.5f}, {232.0f}},
      {"just past the bound: reversed", 1.0f, 231.5f, 0.75f, 0.0f, 0, 1.0f, {-0.75f}, {232.25f}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Cloud cloud;
    cloud.particlesSeeded = true;
    cloud.particleCount = 1;
    cloud.particles[0] = {c.x, 0.0f, 0.0f, 64, 64, 64};
    cloud.particleVelocities[0] = {c.vx, 0.0f, 0.0f};
    cloud.attractors[0] = {c.attractorX, 0.0f, 0.0f};
    const CloudStep step{200.0f, c.frameScale, c.speed, c.attractorCount};
    for (std::size_t f = 0; f < c.expectedVx.size(); ++f) {
      advanceParticleCloud(cloud, step);
      EXPECT_FLOAT_EQ(cloud.particleVelocities[0].vx, c.expectedVx[f]) << "step " << f;
      EXPECT_FLOAT_EQ(cloud.particles[0].x, c.expectedX[f]) << "step " << f;
      EXPECT_EQ(cloud.particles[0].y, 0.0f);
      EXPECT_EQ(cloud.particleVelocities[0].vy, 0.0f);
    }
  }
}

// Particles at and above the live count neither move nor are read; raising
// the count again resumes them where they stopped.
TEST(CloudStep, ParticlesAboveTheCountAreFrozen) {
  Cloud cloud;
  testing::CountingDraws draws;
  seedParticleCloud(cloud, cloudExtent(384, 216), RandomDraw(draws));
  const Cloud seeded = cloud;
  const CloudStep step{230.4f, 1.0f, 3.0f, 8};
  cloud.particleCount = 10;
  advanceParticleCloud(cloud, step);
  for (int i = 0; i < kParticleCapacity; ++i) {
    const bool moved = cloud.particles[std::size_t(i)].x != seeded.particles[std::size_t(i)].x ||
                       cloud.particles[std::size_t(i)].y != seeded.particles[std::size_t(i)].y;
    ASSERT_EQ(moved, i < 10) << i;
  }
  // Particle 500 now moves from its seeded state, as it would have in the first step.
  Cloud fresh = seeded;
  fresh.particleCount = kParticleCapacity;
  advanceParticleCloud(fresh, step);
  cloud.particleCount = kParticleCapacity;
  advanceParticleCloud(cloud, step);
  EXPECT_EQ(cloud.particles[500].x, fresh.particles[500].x);
  EXPECT_EQ(cloud.particleVelocities[500].vz, fresh.particleVelocities[500].vz);
}

}  // namespace
}  // namespace painterly
