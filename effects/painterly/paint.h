#pragma once
// The particles as soft dots: the cloud rotated by the three angles, each
// particle given a depth, a dot size and a column per eye, and stamped from
// the brush into that eye's canvas in its mode colours while its coverage,
// weighted by depth, adds up in the eye's density map.
//
// Projection runs once per frame in particle order and leaves a list of
// dots; a band of rows is then painted by stamping every dot that covers it,
// in list order, so bands can be painted on any thread and each pixel still
// sees the dots in particle order.

#include <cstdint>

#include "effects/painterly/brush.h"
#include "effects/painterly/cloud.h"
#include "effects/painterly/modes.h"
#include "platform/integer.h"

namespace painterly {

// What projection reads of the frame (single-precision floats).
struct PaintSettings {
  int32_t width;
  int32_t height;
  float cloudEdge;  // S = 1.2 x max(width, height)
  float cloudHalf;  // S / 2
  float dotSize;    // D, the base dot size of the frame's mode
  float eyeCentre[2];
  float sinX, cosX, sinY, cosY, sinZ, cosZ;
};

// Projected positions and sizes are not bounded.
using platform::truncateSaturated;

// One particle as this frame paints it.
struct Projection {
  float x3, y3, z2;  // rotated position
  float rawDepth;    // (z2 + S / 2) / S
  float depth;       // rawDepth limited to [0.01, 1]
  int32_t size;      // d, at least 10
  int32_t half;      // r = d >> 1: the dot covers 2r x 2r pixels about its centre
  int32_t step;      // texels per pixel in 16.16, 2^24 / d
  int32_t weight;    // density weight, 25936 far to 65536 near
  int64_t row;       // y, both eyes
  int64_t column[2]; // x per eye: the eye centre scaled by the raw depth, plus x3
};

Projection projectParticle(const PaintSettings& s, const Particle& p);

// One stamp: the whole square's top left corner, its side 2r, its brush step
// and density weight, its eye (0 or 1) and colours of bytes 0, 1 and 2.
struct Dot {
  int64_t left;
  int64_t top;
  int32_t side;
  int32_t step;
  int32_t weight;
  int32_t eye;
  uint8_t colour[3];
};

inline constexpr int32_t kMaxDots = 2 * kParticleCapacity;

// The dots of one projected particle in colours 0, 1 and 2, eye 1 before eye
// 2: one per eye whose square meets the frame. Answers how many (0 to 2).
int32_t placeDots(const Projection& q, const uint8_t colour[3], int32_t width, int32_t height, Dot* dots);

// Particles 0 .. count - 1, eye 1 before eye 2 for each, into `dots` (room
// for 2 x count); an eye whose square lies wholly outside the frame gets no
// dot. Answers the number of dots.
int32_t projectDots(const PaintSettings& s, const Particle* particles, int32_t count, const ModeRecord& mode,
                    Dot* dots);

// Rows y0 .. y1 - 1 of both eyes: every dot that covers them, in list order,
// blended into the canvas and added into the density map of its eye (whole
// images, `width` pixels a row). A texel b takes each colour byte c to
// c + floor(b (L - c) / 256), leaves the alpha byte, and adds
// (b x weight) >> 16 to the density, saturating at 255.
void paintRows(const Dot* dots, int32_t count, const BrushTable& brush, int64_t y0, int64_t y1, int64_t width,
               uint8_t* const canvas[2], uint8_t* const density[2]);

}  // namespace painterly
