#pragma once
// What every map builder shares: the eye-centre geometry of one call, the
// row loop that writes the requested fields of each entry from the map's
// formulas, and the family of builder functions one set of formulas gives.

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "effects/morph/map.h"
#include "effects/morph/state.h"

namespace morph {

// The grid of one builder call and its lengths: eye 1 about "CtrX Right Eye"
// (cR), eye 2 about "CtrX Left Eye" (cL), the row about the frame centre.
struct MapGeometry {
  int32_t columns;  // W'
  int32_t rows;     // H'
  double wd, hd;    // the grid's size as real numbers (not truncated)
  double c0, cy;    // the frame centre
  double cL, cR;    // the eye centres' columns
  double k;         // the radius scale
  double dL, dR;    // each eye centre's distance to the corner at row 0, column 0
};

// Full resolution, or the quarter grid: there every length is a quarter of
// the full frame's (the scale 0.25 is exact), the centres' spread included.
inline MapGeometry mapGeometry(const MapInputs& in, bool quarter) {
  const double scale = quarter ? 0.25 : 1.0;
  const double w = in.width;
  const double spread = w * 24 / 1920;
  MapGeometry g{};
  g.columns = quarter ? in.width / 4 : in.width;
  g.rows = quarter ? in.height / 4 : in.height;
  g.wd = scale * in.width;
  g.hd = scale * in.height;
  g.c0 = 0.5 * g.wd;
  g.cy = 0.5 * g.hd;
  // v - 0.5 in single precision, then double.
  g.cL = scale * (0.5 * w + static_cast<double>(in.ctrXLeftEye - 0.5f) * spread);
  g.cR = scale * (0.5 * w + static_cast<double>(in.ctrXRightEye - 0.5f) * spread);
  g.k = 0.375 * g.wd;
  g.dL = std::sqrt(g.cL * g.cL + g.cy * g.cy);
  g.dR = std::sqrt(g.cR * g.cR + g.cy * g.cy);
  return g;
}

// The distance and the angle of the offset (dy, dx) from a centre; the angle
// is measured from the direction of increasing rows, atan2(dx, dy).
inline double distance(double dy, double dx) { return std::sqrt(dx * dx + dy * dy); }

struct Polar {
  double r;
  double a;
};

inline Polar polar(double dy, double dx) { return {distance(dy, dx), std::atan2(dx, dy)}; }

// An eye's source column (before the fixed-point store) and shade sine.
struct EyeValue {
  double column;
  double shade;
};

// A formula whose whole entries are cheaper than their fields one by one
// splits an entry into what depends on distances only, Radial radial(double
// row, double column), and the rest, Angular angular(row, column), and
// makes the entry from both: MapEntry entry(const Radial&, const Angular&),
// the entry its fields make. Distances from the frame's centre row are the
// same on row i and on its mirror row, H - i, at full resolution, so both
// rows share one radial part.
template <class Formula>
concept SplitEntries = requires(const Formula& f, double d) {
  { f.entry(f.radial(d, d), f.angular(d, d)) } -> std::same_as<MapEntry>;
};

// Formula: EyeValue eye1(double row, double column), eye2(...), and
// double row(double row, double column), each with its wrap applied. Writes
// the requested fields of grid rows [first, last) of `map`, whose row i
// starts at entry i x columns.
template <class Formula>
void buildMapRows(MapEntry* map, int32_t columns, const Formula& formula, unsigned fields, int64_t first,
                  int64_t last) {
  for (int64_t i = first; i < last; ++i) {
    MapEntry* entry = map + i * columns;
    const double di = static_cast<double>(i);
    for (int32_t j = 0; j < columns; ++j, ++entry) {
      const double dj = static_cast<double>(j);
      if constexpr (SplitEntries<Formula>) {
        if (fields == kAllFields) {
          *entry = formula.entry(formula.radial(di, dj), formula.angular(di, dj));
          continue;
        }
      }
      if (fields & kEye1Fields) {
        const EyeValue e = formula.eye1(di, dj);
        entry->x1 = fixedPosition(e.column);
        entry->shade1 = fixedShade(e.shade);
      }
      if (fields & kEye2Fields) {
        const EyeValue e = formula.eye2(di, dj);
        entry->x2 = fixedPosition(e.column);
        entry->shade2 = fixedShade(e.shade);
      }
      if (fields == kAllFields) entry->y = fixedPosition(formula.row(di, dj));
    }
  }
}

// Every field of grid row i and of its mirror row, rows - i, when that is
// another row of the grid (full resolution only: the centre row is rows / 2).
template <class Formula>
void buildMirroredRows(MapEntry* map, int32_t columns, int32_t rows, const Formula& formula, int64_t i) {
  const int64_t mirror = rows - i;
  MapEntry* entry = map + i * columns;
  if (i < 1 || mirror <= i) return buildMapRows(map, columns, formula, kAllFields, i, i + 1);
  MapEntry* mirrorEntry = map + mirror * columns;
  const double di = static_cast<double>(i), dm = static_cast<double>(mirror);
  for (int32_t j = 0; j < columns; ++j, ++entry, ++mirrorEntry) {
    const double dj = static_cast<double>(j);
    const auto radial = formula.radial(di, dj);
    *entry = formula.entry(radial, formula.angular(di, dj));
    *mirrorEntry = formula.entry(radial, formula.angular(dm, dj));
  }
}

// Two formulas whose entries take their distances and angles from the place
// alone, in the same form, so that two maps of one geometry can share them.
template <class A, class B>
concept SharePlaces = SplitEntries<A> && SplitEntries<B> && requires(const A& a, const B& b, double d) {
  { a.entry(a.radial(a.distances(d, d)), a.angular(a.angles(d, d))) } -> std::same_as<MapEntry>;
  { b.entry(b.radial(a.distances(d, d)), b.angular(a.angles(d, d))) } -> std::same_as<MapEntry>;
};

// Grid row i and its mirror row of two maps of one geometry at once.
template <class A, class B>
  requires SharePlaces<A, B>
void buildMirroredRowPair(MapEntry* mapA, MapEntry* mapB, int32_t columns, int32_t rows, const A& fa, const B& fb,
                          int64_t i) {
  const int64_t mirror = rows - i;
  const bool withMirror = i >= 1 && mirror > i;
  const double di = static_cast<double>(i), dm = static_cast<double>(mirror);
  for (int32_t j = 0; j < columns; ++j) {
    const double dj = static_cast<double>(j);
    const auto distances = fa.distances(di, dj);
    const auto radialA = fa.radial(distances);
    const auto radialB = fb.radial(distances);
    const auto angles = fa.angles(di, dj);
    mapA[i * columns + j] = fa.entry(radialA, fa.angular(angles));
    mapB[i * columns + j] = fb.entry(radialB, fb.angular(angles));
    if (withMirror) {
      const auto mirrorAngles = fa.angles(dm, dj);
      mapA[mirror * columns + j] = fa.entry(radialA, fa.angular(mirrorAngles));
      mapB[mirror * columns + j] = fb.entry(radialB, fb.angular(mirrorAngles));
    }
  }
}

template <class Formula>
MapEntry mapEntryAt(const Formula& formula, int32_t row, int32_t column) {
  const double di = row, dj = column;
  const EyeValue e1 = formula.eye1(di, dj);
  const EyeValue e2 = formula.eye2(di, dj);
  return {fixedPosition(e1.column), fixedPosition(e2.column), fixedPosition(formula.row(di, dj)),
          fixedShade(e1.shade), fixedShade(e2.shade)};
}

// Hands visit the formula of map n, made from the call's geometry: 0 the
// current map, 1 to 4 the targets.
template <template <int> class Formula, class Visit>
auto withFormula(int mapNumber, const MapGeometry& g, const Visit& visit) {
  switch (mapNumber) {
    case 1: return visit(Formula<1>{g});
    case 2: return visit(Formula<2>{g});
    case 3: return visit(Formula<3>{g});
    case 4: return visit(Formula<4>{g});
    default: return visit(Formula<kCurrentMap>{g});
  }
}

// The builder functions of one family of maps: Full and Quarter are its
// formulas at full resolution and on the quarter grid, each constructible
// from a MapGeometry.
template <template <int> class Full, template <int> class Quarter>
struct TwisterMaps {
  // The requested fields of rows [first, last) of map n; other map numbers
  // build nothing.
  template <template <int> class Formula>
  static void build(MapEntry* map, int mapNumber, const MapGeometry& g, unsigned fields, int64_t first,
                    int64_t last) {
    if (mapNumber < 0 || mapNumber > kTargetCount) return;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, g.rows);
    if (g.columns <= 0 || first >= last) return;
    withFormula<Formula>(mapNumber, g, [&](const auto& f) { buildMapRows(map, g.columns, f, fields, first, last); });
  }
  static void buildRows(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields, int64_t first,
                        int64_t last) {
    build<Full>(map, mapNumber, mapGeometry(inputs, false), fields, first, last);
  }
  static void buildRows4K(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields, int64_t first,
                          int64_t last) {
    build<Quarter>(map, mapNumber, mapGeometry(inputs, true), fields, first, last);
  }

  // Every field of full-resolution grid row i and of its mirror row.
  static void buildMirrored(MapEntry* map, int mapNumber, const MapInputs& inputs, int64_t i) {
    const MapGeometry g = mapGeometry(inputs, false);
    if (mapNumber < 0 || mapNumber > kTargetCount || g.columns <= 0 || i < 0 || i >= g.rows) return;
    withFormula<Full>(mapNumber, g, [&](const auto& f) {
      if constexpr (SplitEntries<std::decay_t<decltype(f)>>) {
        buildMirroredRows(map, g.columns, g.rows, f, i);
      } else {
        buildMapRows(map, g.columns, f, kAllFields, i, i + 1);
        if (i >= 1 && g.rows - i > i) buildMapRows(map, g.columns, f, kAllFields, g.rows - i, g.rows - i + 1);
      }
    });
  }

  // buildMirrored of the current map and of target `target` at once, for
  // one set of inputs.
  static void buildMirroredWithCurrent(MapEntry* current, MapEntry* targetMap, int target, const MapInputs& inputs,
                                       int64_t i) {
    const MapGeometry g = mapGeometry(inputs, false);
    if (target < 1 || target > kTargetCount || g.columns <= 0 || i < 0 || i >= g.rows) return;
    const Full<kCurrentMap> currentFormula{g};
    withFormula<Full>(target, g, [&](const auto& f) {
      if constexpr (SharePlaces<Full<kCurrentMap>, std::decay_t<decltype(f)>>) {
        buildMirroredRowPair(current, targetMap, g.columns, g.rows, currentFormula, f, i);
      } else {
        buildMirrored(current, kCurrentMap, inputs, i);
        buildMirrored(targetMap, target, inputs, i);
      }
    });
  }

  static MapEntry entry(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column) {
    return withFormula<Full>(mapNumber, mapGeometry(inputs, false),
                             [&](const auto& f) { return mapEntryAt(f, row, column); });
  }
  static MapEntry entry4K(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column) {
    return withFormula<Quarter>(mapNumber, mapGeometry(inputs, true),
                                [&](const auto& f) { return mapEntryAt(f, row, column); });
  }

  static constexpr MapBuilders table() {
    return {buildRows, buildRows4K, buildMirrored, buildMirroredWithCurrent, entry, entry4K};
  }
};

}  // namespace morph
