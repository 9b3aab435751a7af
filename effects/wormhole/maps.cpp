#include "effects/wormhole/maps.h"

#include <cmath>

#include "effects/morph/map_build.h"

namespace wormhole {
namespace {

using morph::EyeValue;
using morph::kCurrentMap;
using morph::kPi;
using morph::wrapInto;

struct FullGeometry {
  double wd, hd, c0, cy, cL, cR, k, dL, dR;
  double rc;        // half diagonal
  double diagonal;  // target 3
};

FullGeometry fullGeometry(const MapInputs& in) {
  FullGeometry g{};
  g.wd = in.width;
  g.hd = in.height;
  const double spread = g.wd * 24 / 1920;
  g.c0 = 0.5 * g.wd;
  g.cy = 0.5 * g.hd;
  g.cL = g.c0 + static_cast<double>(in.ctrXLeftEye - 0.5f) * spread;
  g.cR = g.c0 + static_cast<double>(in.ctrXRightEye - 0.5f) * spread;
  g.k = 0.375 * g.wd;
  g.dL = std::sqrt(g.cL * g.cL + g.cy * g.cy);
  g.dR = std::sqrt(g.cR * g.cR + g.cy * g.cy);
  g.rc = std::sqrt(g.c0 * g.c0 + g.cy * g.cy);
  g.diagonal = g.rc + g.rc;
  return g;
}

// The current map's profile, from the distance to the frame centre.
inline double nested(double distance, double scale) { return std::sin(std::cos(std::sin(distance / scale * kPi))); }

template <int Map>
struct FullFormula {
  FullGeometry g;

  EyeValue eye(double i, double j, double centre, double cornerDistance) const {
    const double dy = i - g.cy;
    const double dx = j - centre;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double dx0 = j - g.c0;
    const double r0 = std::sqrt(dx0 * dx0 + dy * dy);
    double column, shade;
    if constexpr (Map == 1) {
      column = g.wd * r / g.rc;
      shade = std::sin(r * 0.5 / cornerDistance * kPi);
    } else if constexpr (Map == 2) {
      const double b = 1 / (0.5 * g.rc);
      const double k = b * kPi / 2;
      const double c = b * g.wd;
      column = (1 - std::sin(k * r)) * c * r;
      shade = std::sin(r * 0.5 / (0.5 * cornerDistance) * kPi);
    } else if constexpr (Map == 3) {
      const double d = g.diagonal;
      column = std::sin(r / d) * g.wd * (d - r) / d;
      shade = std::sin(r0 * 0.5 / (0.3 * d) * kPi);
    } else if constexpr (Map == 4) {
      column = (1 - std::sin(kPi / 2 * r / g.rc)) * g.wd * r / g.rc;
      shade = std::sin(r0 * 0.5 / (0.3 * g.rc));  // no factor pi in this one
    } else {
      const double a0 = std::atan2(dx0, dy);
      const double t = nested(0.1 + r0, g.wd);
      column = centre - g.k * t * std::sin(a0 + kPi);
      shade = std::sin(r0 * 0.5 / g.rc * kPi);
    }
    return {wrapInto(column, g.wd), shade};
  }
  EyeValue eye1(double i, double j) const { return eye(i, j, g.cR, g.dR); }
  EyeValue eye2(double i, double j) const { return eye(i, j, g.cL, g.dL); }
  double row(double i, double j) const {
    const double dy = i - g.cy;
    const double dx0 = j - g.c0;
    const double a0 = std::atan2(dx0, dy);
    if constexpr (Map == kCurrentMap) {
      const double r0 = std::sqrt(dx0 * dx0 + dy * dy);
      const double t = nested(0.1 + r0, g.wd);
      return wrapInto(g.cy - t * (g.k * std::cos(a0 + kPi)), g.hd);
    } else {
      return wrapInto((a0 + kPi) * g.cy / kPi, g.hd);
    }
  }
};

struct QuarterGeometry {
  double wd, hd, c0, cy, cL, cR, k, dL, dR, eL, eR;
};

QuarterGeometry quarterGeometry(const MapInputs& in) {
  // The eye centres of the full frame, a quarter of them on the grid.
  const double w = in.width;
  const double spread = w * 24 / 1920;
  const double middle = 0.5 * w;
  const double cL = middle + static_cast<double>(in.ctrXLeftEye - 0.5f) * spread;
  const double cR = middle + static_cast<double>(in.ctrXRightEye - 0.5f) * spread;
  QuarterGeometry g{};
  g.wd = 0.25 * in.width;
  g.hd = 0.25 * in.height;
  g.cL = 0.25 * cL;
  g.cR = 0.25 * cR;
  g.c0 = 0.5 * g.wd;
  g.cy = 0.5 * g.hd;
  g.k = 0.375 * g.wd;
  g.dL = std::sqrt(g.cL * g.cL + g.cy * g.cy);
  g.dR = std::sqrt(g.cR * g.cR + g.cy * g.cy);
  g.eL = g.dL + g.dL;
  g.eR = g.dR + g.dR;
  return g;
}

// Each eye's terms are measured by that eye's own radius, and every map has a
// shade per eye; the current map is the morph's three-centre one.
template <int Map>
struct QuarterFormula {
  QuarterGeometry g;

  EyeValue eye(double y, double x, double centre, double radius, double twice) const {
    const double dy = y - g.cy;
    const double dx = x - centre;
    const double r = std::sqrt(dx * dx + dy * dy);
    double column, shade;
    if constexpr (Map == 1) {
      column = g.wd * r / radius;
      shade = std::sin(r * 0.5 / radius * kPi);
    } else if constexpr (Map == 2) {
      const double b = 1 / (0.5 * radius);
      const double k = kPi / 2 * b;
      const double m = b * g.wd;
      column = (1 - std::sin(k * r)) * m * r;
      shade = std::sin(r * 0.5 / (0.5 * radius) * kPi);
    } else if constexpr (Map == 3) {
      column = std::sin(r / twice) * g.wd * (twice - r) / twice;
      shade = std::sin(r * 0.5 / twice * kPi);
    } else if constexpr (Map == 4) {
      column = (1 - std::sin(kPi / 2 * r / twice)) * g.wd * r / twice;
      shade = std::sin(r * 0.5 / twice * kPi);
    } else {
      const double a = std::atan2(dx, dy);
      const double t = nested(0.1 + r, g.wd);
      column = std::sin(a + kPi) * g.k * (-t) + centre;
      shade = std::sin(r * 0.5 / twice * kPi);
    }
    return {wrapInto(column, g.wd), shade};
  }
  EyeValue eye1(double y, double x) const { return eye(y, x, g.cR, g.dR, g.eR); }
  EyeValue eye2(double y, double x) const { return eye(y, x, g.cL, g.dL, g.eL); }
  double row(double y, double x) const {
    const double dy = y - g.cy;
    const double dx = x - g.c0;
    const double a0 = std::atan2(dx, dy);
    if constexpr (Map == kCurrentMap) {
      const double r0 = std::sqrt(dx * dx + dy * dy);
      const double t0 = nested(r0 + 0.1, g.hd);
      return wrapInto(std::cos(a0 + kPi) * g.k * (-t0) + g.c0, g.hd);
    } else {
      return wrapInto((a0 + kPi) * g.cy / kPi, g.hd);
    }
  }
};

}  // namespace

void buildTwisterFields(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields) {
  morph::buildFields<FullFormula>(map, mapNumber, inputs.width, inputs.height, fullGeometry(inputs), fields);
}

void buildTwisterFields4K(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields) {
  morph::buildFields<QuarterFormula>(map, mapNumber, inputs.width / 4, inputs.height / 4, quarterGeometry(inputs),
                                     fields);
}

MapEntry twisterEntry(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column) {
  return morph::entryOf<FullFormula>(mapNumber, fullGeometry(inputs), row, column);
}

MapEntry twisterEntry4K(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column) {
  return morph::entryOf<QuarterFormula>(mapNumber, quarterGeometry(inputs), row, column);
}

int makeTwisterMap(morph::MorphState& state, const MapInputs& inputs, int32_t n) {
  return morph::runTwisterCall(state, inputs, n, buildTwisterFields);
}

int makeTwisterMap4K(morph::MorphState& state, const MapInputs& inputs, int32_t n) {
  return morph::runTwisterCall(state, inputs, n, buildTwisterFields4K);
}

}  // namespace wormhole
