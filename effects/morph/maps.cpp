#include "effects/morph/maps.h"

#include <cmath>

#include "effects/morph/map_build.h"

namespace morph {
namespace {

// Every centre lies within W / 160 of the middle, so |P| <= 1 keeps the
// columns inside the frame without a wrap; only the row is wrapped.

struct FullGeometry {
  double wd, hd, c0, cy, cL, cR, k, dL, dR;
};

FullGeometry fullGeometry(const MapInputs& in) {
  FullGeometry g{};
  g.wd = in.width;
  g.hd = in.height;
  const double spread = g.wd * 24 / 1920;
  g.c0 = 0.5 * g.wd;
  g.cy = 0.5 * g.hd;
  // v - 0.5 in single precision, then double.
  g.cL = g.c0 + static_cast<double>(in.ctrXLeftEye - 0.5f) * spread;
  g.cR = g.c0 + static_cast<double>(in.ctrXRightEye - 0.5f) * spread;
  g.k = 0.375 * g.wd;
  g.dL = std::sqrt(g.cL * g.cL + g.cy * g.cy);
  g.dR = std::sqrt(g.cR * g.cR + g.cy * g.cy);
  return g;
}

inline double p1(double t) { return std::sin(std::sin(std::sin(t))); }
inline double p2(double t) { return -std::cos(std::sin(std::sin(t))); }
inline double p4(double t) { return -std::sin(std::cos(std::sin(t))); }

// Full resolution: target 4 and the current map share their formulas.
template <int Map>
struct FullFormula {
  FullGeometry g;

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
    const double dy = i - g.cy;
    const double dx = j - centre;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double a = std::atan2(dx, dy);
    const double u = (r + 0.1) / g.wd * kPi;
    return {centre + std::sin(turned(a)) * g.k * profile(u),
            std::sin(r * 0.5 / shadeDivisor(cornerDistance) * kPi)};
  }
  EyeValue eye1(double i, double j) const { return eye(i, j, g.cR, g.dR); }
  EyeValue eye2(double i, double j) const { return eye(i, j, g.cL, g.dL); }
  double row(double i, double j) const {
    const double dy = i - g.cy;
    const double dx = j - g.c0;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double a = std::atan2(dx, dy);
    const double u = (r + 0.1) / g.wd * kPi;
    return wrapInto(g.cy + std::cos(turned(a)) * g.k * profile(u), g.hd);
  }
};

struct QuarterGeometry {
  double w, wd, hd, c0, cy, cL, cR, k, dL, dR;
};

QuarterGeometry quarterGeometry(const MapInputs& in) {
  QuarterGeometry g{};
  g.w = in.width;
  g.wd = 0.25 * in.width;
  g.hd = 0.25 * in.height;
  const double spread = g.w * 24 / 1920;  // from the full frame width
  g.c0 = 0.5 * g.wd;
  g.cy = 0.5 * g.hd;
  g.cL = 0.25 * (0.5 * g.w + static_cast<double>(in.ctrXLeftEye - 0.5f) * spread);
  g.cR = 0.25 * (0.5 * g.w + static_cast<double>(in.ctrXRightEye - 0.5f) * spread);
  g.k = 0.375 * g.wd;
  g.dL = std::sqrt(g.cL * g.cL + g.cy * g.cy);
  g.dR = std::sqrt(g.cR * g.cR + g.cy * g.cy);
  return g;
}

// The quarter grid's maps are not scaled copies of the full ones: target 1's
// row, target 3's profile, the shade divisors of targets 3 and 4 and the
// current map's row differ.
template <int Map>
struct QuarterFormula {
  QuarterGeometry g;

  static double shadeDivisor(double cornerDistance) {
    if constexpr (Map == 1) return cornerDistance;
    if constexpr (Map == 2) return 0.5 * cornerDistance;
    return 2 * cornerDistance;
  }

  EyeValue eye(double i, double j, double centre, double cornerDistance) const {
    const double dy = i - g.cy;
    const double dx = j - centre;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double a = std::atan2(dx, dy);
    const double u = (r + 0.1) / g.wd * kPi;
    double column;
    if constexpr (Map == 1) {
      column = centre + std::sin(a) * g.k * p1(u);
    } else if constexpr (Map == 2) {
      column = centre + std::sin(a) * g.k * p2(u);
    } else if constexpr (Map == 3) {
      const double f = (r + 0.1) / g.w * kPi;
      column = centre + std::sin(a) * g.k * std::cos(u) * std::sin(f);
    } else {
      column = centre + std::sin(a + kPi) * g.k * p4(u);
    }
    return {column, std::sin(r * 0.5 / shadeDivisor(cornerDistance) * kPi)};
  }
  EyeValue eye1(double i, double j) const { return eye(i, j, g.cR, g.dR); }
  EyeValue eye2(double i, double j) const { return eye(i, j, g.cL, g.dL); }
  double row(double i, double j) const {
    const double dy = i - g.cy;
    const double dx = j - g.c0;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double a = std::atan2(dx, dy);
    double row;
    if constexpr (Map == 1) {
      const double q = (r + 0.1) / g.hd * kPi;
      row = (std::cos(g.k * a) + g.c0) * p1(q);
    } else if constexpr (Map == 2) {
      const double u = (r + 0.1) / g.wd * kPi;
      row = g.cy + std::cos(a) * g.k * p2(u);
    } else if constexpr (Map == 3) {
      const double u = (r + 0.1) / g.wd * kPi;
      const double f = (r + 0.1) / g.w * kPi;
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

}  // namespace

void buildTwisterFields(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields) {
  buildFields<FullFormula>(map, mapNumber, inputs.width, inputs.height, fullGeometry(inputs), fields);
}

void buildTwisterFields4K(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields) {
  buildFields<QuarterFormula>(map, mapNumber, inputs.width / 4, inputs.height / 4, quarterGeometry(inputs),
                              fields);
}

MapEntry twisterEntry(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column) {
  return entryOf<FullFormula>(mapNumber, fullGeometry(inputs), row, column);
}

MapEntry twisterEntry4K(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column) {
  return entryOf<QuarterFormula>(mapNumber, quarterGeometry(inputs), row, column);
}

int makeTwisterMap(MorphState& state, const MapInputs& inputs, int32_t n) {
  return runTwisterCall(state, inputs, n, buildTwisterFields);
}

int makeTwisterMap4K(MorphState& state, const MapInputs& inputs, int32_t n) {
  return runTwisterCall(state, inputs, n, buildTwisterFields4K);
}

}  // namespace morph
