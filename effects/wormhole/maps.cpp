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
  // to the frame centre.
  struct CentreDistance {
    double shade;  // targets 3 and 4 and the current map
    double t;      // the current map's profile
  };
  CentreDistance centreDistance(double i, double j) const {
    CentreDistance s{};
    if constexpr (Map == 3 || Map == 4 || Map == kCurrentMap) {
      const double r0 = distance(i - g.cy, j - g.c0);
      if constexpr (Map == 3) {
        s.shade = std::sin(r0 * 0.5 / (0.3 * g.diagonal) * kPi);
      } else if constexpr (Map == 4) {
        s.shade = std::sin(r0 * 0.5 / (0.3 * g.rc));  // no factor pi in this one
      } else {
        s.t = nested(0.1 + r0, g.wd);
        s.shade = std::sin(r0 * 0.5 / g.rc * kPi);
      }
    }
    return s;
  }
  // The current map's angle about the frame centre, turned.
  struct Turn {
    double sine, cosine;
  };
  static Turn turn(double i, double j, const FullGeometry& g) {
    const double a0 = std::atan2(j - g.c0, i - g.cy);
    return {std::sin(a0 + kPi), std::cos(a0 + kPi)};
  }

  // A target's eye, from distances only.
  EyeValue targetEye(double i, double j, double centre, double cornerDistance, double sharedShade) const {
    const double r = distance(i - g.cy, j - centre);
    double column, shade = sharedShade;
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
    } else {
      column = (1 - std::sin(kPi / 2 * r / g.rc)) * g.wd * r / g.rc;
    }
    return {wrapInto(column, g.wd), shade};
  }
  EyeValue currentEye(double centre, const CentreDistance& s, const Turn& t) const {
    return {wrapInto(centre - g.k * s.t * t.sine, g.wd), s.shade};
  }
  double targetRow(double i, double j) const {
    const double a0 = std::atan2(j - g.c0, i - g.cy);
    return wrapInto((a0 + kPi) * g.cy / kPi, g.hd);
  }
  double currentRow(const CentreDistance& s, const Turn& t) const {
    return wrapInto(g.cy - s.t * (g.k * t.cosine), g.hd);
  }

  EyeValue eye(double i, double j, double centre, double cornerDistance) const {
    if constexpr (Map == kCurrentMap) return currentEye(centre, centreDistance(i, j), turn(i, j, g));
    return targetEye(i, j, centre, cornerDistance, centreDistance(i, j).shade);
  }
  EyeValue eye1(double i, double j) const { return eye(i, j, g.cR, g.dR); }
  EyeValue eye2(double i, double j) const { return eye(i, j, g.cL, g.dL); }
  double row(double i, double j) const {
    if constexpr (Map == kCurrentMap) return currentRow(centreDistance(i, j), turn(i, j, g));
    return targetRow(i, j);
  }

  // Whole entries: a target's eyes depend on distances only, its row on the
  // angle; the current map takes its centre distance terms and its turn.
  struct Radial {
    CentreDistance s;
    EyeValue e1, e2;  // targets
  };
  struct Angular {
    Turn turn;   // the current map
    double row;  // targets
  };
  Radial radial(double i, double j) const {
    const CentreDistance s = centreDistance(i, j);
    if constexpr (Map == kCurrentMap) return {s, {}, {}};
    return {s, targetEye(i, j, g.cR, g.dR, s.shade), targetEye(i, j, g.cL, g.dL, s.shade)};
  }
  Angular angular(double i, double j) const {
    if constexpr (Map == kCurrentMap) return {turn(i, j, g), 0.0};
    return {{}, targetRow(i, j)};
  }
  MapEntry entry(const Radial& r, const Angular& a) const {
    EyeValue e1 = r.e1, e2 = r.e2;
    double y = a.row;
    if constexpr (Map == kCurrentMap) {
      e1 = currentEye(g.cR, r.s, a.turn);
      e2 = currentEye(g.cL, r.s, a.turn);
      y = currentRow(r.s, a.turn);
    }
    return {morph::fixedPosition(e1.column), morph::fixedPosition(e2.column), morph::fixedPosition(y),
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
