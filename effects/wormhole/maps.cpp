#include "effects/wormhole/maps.h"

#include <cmath>

#include "effects/morph/map_build.h"

namespace wormhole {
namespace {

using morph::distance;
using morph::EyeValue;
using morph::kCurrentMap;
using morph::kPi;
using morph::MapGeometry;
using morph::wrapInto;

// What the full-resolution maps add to the eye-centre geometry.
struct FullGeometry : MapGeometry {
  double rc;        // half diagonal
  double diagonal;  // target 3

  FullGeometry(const MapGeometry& m) : MapGeometry(m), rc(std::sqrt(c0 * c0 + cy * cy)), diagonal(rc + rc) {}
};

// The current map's profile, from the distance to the frame centre.
inline double nested(double r, double scale) { return std::sin(std::cos(std::sin(r / scale * kPi))); }

template <int Map>
struct FullFormula {
  FullGeometry g;

  // What both eyes (and in the current map the row) take from the distance
  // and angle to the frame centre: computed once for a whole entry.
  struct Shared {
    double shade;    // targets 3 and 4 and the current map
    double t;        // the current map's profile,
    double turnSin;  // and the sine and cosine of its turned angle
    double turnCos;
  };
  Shared shared(double i, double j) const {
    Shared s{};
    if constexpr (Map == 3 || Map == 4 || Map == kCurrentMap) {
      const double dy = i - g.cy;
      const double dx0 = j - g.c0;
      const double r0 = distance(dy, dx0);
      if constexpr (Map == 3) {
        s.shade = std::sin(r0 * 0.5 / (0.3 * g.diagonal) * kPi);
      } else if constexpr (Map == 4) {
        s.shade = std::sin(r0 * 0.5 / (0.3 * g.rc));  // no factor pi in this one
      } else {
        const double a0 = std::atan2(dx0, dy);
        s.t = nested(0.1 + r0, g.wd);
        s.turnSin = std::sin(a0 + kPi);
        s.turnCos = std::cos(a0 + kPi);
        s.shade = std::sin(r0 * 0.5 / g.rc * kPi);
      }
    }
    return s;
  }

  EyeValue eye(double i, double j, double centre, double cornerDistance, const Shared& s) const {
    const double r = distance(i - g.cy, j - centre);
    double column, shade = s.shade;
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
    } else if constexpr (Map == 4) {
      column = (1 - std::sin(kPi / 2 * r / g.rc)) * g.wd * r / g.rc;
    } else {
      column = centre - g.k * s.t * s.turnSin;
    }
    return {wrapInto(column, g.wd), shade};
  }
  double row(double i, double j, const Shared& s) const {
    if constexpr (Map == kCurrentMap) {
      return wrapInto(g.cy - s.t * (g.k * s.turnCos), g.hd);
    } else {
      const double a0 = std::atan2(j - g.c0, i - g.cy);
      return wrapInto((a0 + kPi) * g.cy / kPi, g.hd);
    }
  }
  EyeValue eye1(double i, double j) const { return eye(i, j, g.cR, g.dR, shared(i, j)); }
  EyeValue eye2(double i, double j) const { return eye(i, j, g.cL, g.dL, shared(i, j)); }
  double row(double i, double j) const { return row(i, j, shared(i, j)); }
  MapEntry entry(double i, double j) const {
    const Shared s = shared(i, j);
    const EyeValue e1 = eye(i, j, g.cR, g.dR, s), e2 = eye(i, j, g.cL, g.dL, s);
    return {morph::fixedPosition(e1.column), morph::fixedPosition(e2.column), morph::fixedPosition(row(i, j, s)),
            morph::fixedShade(e1.shade), morph::fixedShade(e2.shade)};
  }
};

// What the quarter grid's maps add: twice each eye's radius.
struct QuarterGeometry : MapGeometry {
  double eL, eR;

  QuarterGeometry(const MapGeometry& m) : MapGeometry(m), eL(dL + dL), eR(dR + dR) {}
};

// Each eye's terms are measured by that eye's own radius, and every map has a
// shade per eye; the current map is the morph's three-centre one.
template <int Map>
struct QuarterFormula {
  QuarterGeometry g;

  EyeValue eye(double y, double x, double centre, double radius, double twice) const {
    const double dy = y - g.cy;
    const double dx = x - centre;
    const double r = distance(dy, dx);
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
      const double t0 = nested(distance(dy, dx) + 0.1, g.hd);
      return wrapInto(std::cos(a0 + kPi) * g.k * (-t0) + g.c0, g.hd);
    } else {
      return wrapInto((a0 + kPi) * g.cy / kPi, g.hd);
    }
  }
};

using Maps = morph::TwisterMaps<FullFormula, QuarterFormula>;

}  // namespace

constexpr morph::MapBuilders kWormholeMapBuilders = Maps::table();

}  // namespace wormhole
