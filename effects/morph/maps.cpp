#include "effects/morph/maps.h"

#include <cmath>

#include "effects/morph/map_build.h"

namespace morph {
namespace {

inline double p1(double t) { return std::sin(std::sin(std::sin(t))); }
inline double p2(double t) { return -std::cos(std::sin(std::sin(t))); }
inline double p4(double t) { return -std::sin(std::cos(std::sin(t))); }

// An entry's distances and angles (from the direction of increasing rows)
// about eye 1's, eye 2's and the frame's centre.
struct Distances {
  double r1, r2, r0;
};
struct Angles {
  double a1, a2, a0;
};

// Full resolution: target 4 and the current map share their formulas. Every
// centre lies within W / 160 of the middle, so |P| <= 1 keeps the columns
// inside the frame without a wrap; only the row is wrapped.
template <int Map>
struct FullFormula {
  MapGeometry g;

  static double profile(double u) {
    if constexpr (Map == 1) return p1(u);
    if constexpr (Map == 2) return p2(u);
    if constexpr (Map == 3) return std::sin(u) * std::cos(u);
    return p4(u);
  }
  static double shadeDivisor(double cornerDistance) {
    if constexpr (Map == 2) return 0.5 * cornerDistance;
    if constexpr (Map == 3) return 2 * cornerDistance;
    return cornerDistance;
  }
  static double turned(double angle) {
    if constexpr (Map == 4 || Map == kCurrentMap) return angle + kPi;
    return angle;
  }

  EyeValue eye(double i, double j, double centre, double cornerDistance) const {
    const auto [r, a] = polar(i - g.cy, j - centre);
    const double u = (r + 0.1) / g.wd * kPi;
    return {centre + std::sin(turned(a)) * g.k * profile(u),
            std::sin(r * 0.5 / shadeDivisor(cornerDistance) * kPi)};
  }
  EyeValue eye1(double i, double j) const { return eye(i, j, g.cR, g.dR); }
  EyeValue eye2(double i, double j) const { return eye(i, j, g.cL, g.dL); }
  double row(double i, double j) const {
    const auto [r, a] = polar(i - g.cy, j - g.c0);
    const double u = (r + 0.1) / g.wd * kPi;
    return wrapInto(g.cy + std::cos(turned(a)) * g.k * profile(u), g.hd);
  }

  // Whole entries, split as above: the profiles and shades of the distances
  // to each eye's centre and the row's, and the turned angles' sines and
  // cosine. Every map at full resolution takes the same distances and angles
  // from an entry's place, so maps built together share them.
  Distances distances(double i, double j) const {
    const double dy = i - g.cy;
    return {distance(dy, j - g.cR), distance(dy, j - g.cL), distance(dy, j - g.c0)};
  }
  Angles angles(double i, double j) const {
    const double dy = i - g.cy;
    return {std::atan2(j - g.cR, dy), std::atan2(j - g.cL, dy), std::atan2(j - g.c0, dy)};
  }
  struct Radial {
    double profile1, shade1, profile2, shade2, profileRow;
  };
  struct Angular {
    double turn1, turn2, turnRow;
  };
  Radial radial(const Distances& d) const {
    const auto profileOf = [this](double r) { return profile((r + 0.1) / g.wd * kPi); };
    return {profileOf(d.r1), std::sin(d.r1 * 0.5 / shadeDivisor(g.dR) * kPi), profileOf(d.r2),
            std::sin(d.r2 * 0.5 / shadeDivisor(g.dL) * kPi), profileOf(d.r0)};
  }
  Angular angular(const Angles& a) const {
    return {std::sin(turned(a.a1)), std::sin(turned(a.a2)), std::cos(turned(a.a0))};
  }
  Radial radial(double i, double j) const { return radial(distances(i, j)); }
  Angular angular(double i, double j) const { return angular(angles(i, j)); }
  MapEntry entry(const Radial& r, const Angular& a) const {
    return {fixedPosition(g.cR + a.turn1 * g.k * r.profile1), fixedPosition(g.cL + a.turn2 * g.k * r.profile2),
            fixedPosition(wrapInto(g.cy + a.turnRow * g.k * r.profileRow, g.hd)), fixedShade(r.shade1),
            fixedShade(r.shade2)};
  }
};

// The quarter grid's maps are not scaled copies of the full ones: target 1's
// row, target 3's profile, the shade divisors of targets 3 and 4 and the
// current map's row differ.
template <int Map>
struct QuarterFormula {
  MapGeometry g;

  static double shadeDivisor(double cornerDistance) {
    if constexpr (Map == 1) return cornerDistance;
    if constexpr (Map == 2) return 0.5 * cornerDistance;
    return 2 * cornerDistance;
  }

  // Target 3's second argument is on the full frame width W, which 4 Wd
  // gives exactly.
  double fullWidth() const { return 4 * g.wd; }

  EyeValue eye(double i, double j, double centre, double cornerDistance) const {
    const auto [r, a] = polar(i - g.cy, j - centre);
    const double u = (r + 0.1) / g.wd * kPi;
    double column;
    if constexpr (Map == 1) {
      column = centre + std::sin(a) * g.k * p1(u);
    } else if constexpr (Map == 2) {
      column = centre + std::sin(a) * g.k * p2(u);
    } else if constexpr (Map == 3) {
      const double f = (r + 0.1) / fullWidth() * kPi;
      column = centre + std::sin(a) * g.k * std::cos(u) * std::sin(f);
    } else {
      column = centre + std::sin(a + kPi) * g.k * p4(u);
    }
    return {column, std::sin(r * 0.5 / shadeDivisor(cornerDistance) * kPi)};
  }
  EyeValue eye1(double i, double j) const { return eye(i, j, g.cR, g.dR); }
  EyeValue eye2(double i, double j) const { return eye(i, j, g.cL, g.dL); }
  double row(double i, double j) const {
    const auto [r, a] = polar(i - g.cy, j - g.c0);
    double row;
    if constexpr (Map == 1) {
      const double q = (r + 0.1) / g.hd * kPi;
      row = (std::cos(g.k * a) + g.c0) * p1(q);
    } else if constexpr (Map == 2) {
      const double u = (r + 0.1) / g.wd * kPi;
      row = g.cy + std::cos(a) * g.k * p2(u);
    } else if constexpr (Map == 3) {
      const double u = (r + 0.1) / g.wd * kPi;
      const double f = (r + 0.1) / fullWidth() * kPi;
      row = g.cy + std::cos(a) * g.k * std::cos(u) * std::sin(f);
    } else if constexpr (Map == 4) {
      const double u = (r + 0.1) / g.wd * kPi;
      row = g.cy + std::cos(a) * g.k * p4(u);
    } else {
      // Centred on the horizontal middle, with the height-based argument.
      const double q = (r + 0.1) / g.hd * kPi;
      row = g.c0 + std::cos(a) * g.k * p4(q);
    }
    return wrapInto(row, g.hd);
  }
};

using Maps = TwisterMaps<FullFormula, QuarterFormula>;

}  // namespace

constexpr MapBuilders kMorphMapBuilders = Maps::table();

}  // namespace morph
