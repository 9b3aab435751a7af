#include "effects/painterly/paint.h"

#include <algorithm>

namespace painterly {

Projection projectParticle(const PaintSettings& s, const Particle& p) {
  Projection q{};
  const float y1 = s.cosX * p.y - s.sinX * p.z;
  const float z1 = s.sinX * p.y + s.cosX * p.z;
  const float x2 = s.cosY * p.x + s.sinY * z1;
  q.z2 = s.cosY * z1 - s.sinY * p.x;
  q.x3 = s.cosZ * x2 - s.sinZ * y1;
  q.y3 = s.sinZ * x2 + s.cosZ * y1;
  q.rawDepth = (q.z2 + s.cloudHalf) / s.cloudEdge;
  q.depth = !(q.rawDepth >= 0.01f) ? 0.01f : q.rawDepth > 1.0f ? 1.0f : q.rawDepth;
  const int64_t size = truncateSaturated(q.depth * (0.9375f * s.dotSize) + 0.0625f * s.dotSize);
  q.size = static_cast<int32_t>(std::max<int64_t>(size, 10));
  q.half = q.size >> 1;
  q.step = (1 << 24) / q.size;
  q.weight = static_cast<int32_t>(40000.0f * q.depth) + 25536;
  q.row = truncateSaturated(q.y3) + (s.height >> 1);
  // The raw depth, not the limited one, scales the eye centre.
  for (int e = 0; e < 2; ++e) q.column[e] = truncateSaturated(s.eyeCentre[e] * q.rawDepth + q.x3);
  return q;
}

int32_t projectDots(const PaintSettings& s, const Particle* particles, int32_t count, const ModeRecord& mode,
                    Dot* dots) {
  int32_t n = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Particle& p = particles[k];
    const Projection q = projectParticle(s, p);
    // A dot wider than 2^24 pixels steps 0 texels: texel row 0, which is empty.
    if (q.step == 0) continue;
    const int64_t r = q.half, y = q.row;
    for (int32_t e = 0; e < 2; ++e) {
      const int64_t x = q.column[e];
      if (x + r <= 0 || x - r >= s.width || y + r <= 0 || y - r >= s.height) continue;
      dots[n++] = Dot{x - r,
                      y - r,
                      2 * q.half,
                      q.step,
                      q.weight,
                      e,
                      {mode.lutB[static_cast<uint8_t>(p.c0)], mode.lutG[static_cast<uint8_t>(p.c1)],
                       mode.lutR[static_cast<uint8_t>(p.c2)]}};
    }
  }
  return n;
}

namespace {

constexpr int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

void stampRow(const Dot& dot, const uint8_t* texels, int64_t first, int64_t end, uint8_t* canvas, uint8_t* density) {
  const uint32_t l0 = dot.colour[0], l1 = dot.colour[1], l2 = dot.colour[2];
  const uint32_t weight = static_cast<uint32_t>(dot.weight);
  for (int64_t i = first; i < end; ++i) {
    const uint32_t b = texels[(i * dot.step) >> 16];
    uint8_t* c = canvas + (dot.left + i) * 4;
    c[0] = static_cast<uint8_t>((c[0] * (256 - b) + l0 * b) >> 8);
    c[1] = static_cast<uint8_t>((c[1] * (256 - b) + l1 * b) >> 8);
    c[2] = static_cast<uint8_t>((c[2] * (256 - b) + l2 * b) >> 8);
    uint8_t& m = density[dot.left + i];
    m = static_cast<uint8_t>(std::min<uint32_t>(255, m + ((b * weight) >> 16)));
  }
}

}  // namespace

void paintRow(const Dot* dots, int32_t count, const BrushTable& brush, int64_t y, int64_t width,
              uint8_t* const canvasRow[2], uint8_t* const densityRow[2]) {
  for (int32_t k = 0; k < count; ++k) {
    const Dot& dot = dots[k];
    if (y < dot.top || y >= dot.top + dot.side) continue;
    const int64_t texelRow = ((y - dot.top) * dot.step) >> 16;
    const BrushSpan span = brush.spans[static_cast<std::size_t>(texelRow)];
    if (span.first > span.last) continue;
    // The pixels whose texel column lies in the span, inside the frame; a
    // texel of 0 within it changes nothing.
    const int64_t first = std::max(ceilDiv(int64_t{span.first} << 16, dot.step), -dot.left);
    const int64_t end = std::min({ceilDiv(int64_t{span.last + 1} << 16, dot.step), int64_t{dot.side}, width - dot.left});
    stampRow(dot, brush.texels.data() + texelRow * kBrushSide, first, end, canvasRow[dot.eye], densityRow[dot.eye]);
  }
}

}  // namespace painterly
