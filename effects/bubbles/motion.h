#pragma once
// The bubbles' life: the frame quantities every step derives from the frame
// size, how many bubbles are in use (the lens budget), their seeding with
// the eight attractors on the first frame that draws, and one step of
// motion on every drawing frame after it.

#include <array>
#include <cstdint>

#include "platform/random.h"
#include "platform/attractor.h"

namespace bubbles {

// The draw source: the library's generator, or a test's.
using platform::RandomDraw;
using platform::Attractor;

struct Bubble {
  float x;
  float y;
  float z;
  float w;  // 1 once seeded; read by nothing
};

struct BubbleVelocity {
  float x;
  float y;
  float z;
};

inline constexpr int32_t kMaxLenses = 1024;
inline constexpr int32_t kAttractors = 8;

struct Cloud {
  bool bubblesSeeded = false;
  std::array<Attractor, kAttractors> attractors{};
  int32_t attractorCount = kAttractors;
  std::array<Bubble, kMaxLenses> bubbles{};
  std::array<BubbleVelocity, kMaxLenses> bubbleVelocities{};
  int32_t lensesInUse = kMaxLenses;  // bubbles 0 .. lensesInUse - 1 move and are drawn
  int32_t maxLenses = kMaxLenses;
};

// Single precision, as every frame takes them from the instance's size.
struct FrameQuantities {
  float scale;      // 1.2 x max(W, H)
  int64_t range;    // trunc(scale): the draws are taken modulo it
  float half;       // 0.5 x scale
  int64_t halfInt;  // trunc(half)
  float unit;       // (W + H) / 672
  int32_t tableSide;
};

FrameQuantities frameQuantities(int32_t width, int32_t height);

// The number of bubbles in use for a frame `width` pixels wide, at most
// maxLenses. A width of 0 never reaches it: no instance has one.
int32_t lensBudget(int32_t width, float dotScale, float numLenses, int32_t maxLenses);

// Every bubble of the capacity, then the attractors, from `draw`: six draws
// per bubble (position x, y, z, then velocity x, y, z) in index order, three
// per attractor, 6168 in all. Sets bubblesSeeded; nothing moves.
void seedBubbles(Cloud& cloud, const FrameQuantities& q, RandomDraw draw);

// What one step of motion reads besides the cloud.
struct MotionSettings {
  float pull;      // k = (-150 s) x (0.1 s), s = W / 384
  float maxSpeed;  // 4 s: a component beyond it is halved, once a frame
  float lower;     // -32 - half
  float upper;     // 32 + half
  float step;      // unit x 32 x "Speed"
};

MotionSettings motionSettings(int32_t width, const FrameQuantities& q, float speed);

// Moves bubbles 0 .. lensesInUse - 1 one step, in index order.
void moveBubbles(Cloud& cloud, const MotionSettings& m);

}  // namespace bubbles
