#pragma once
// The row loop every map builder runs: each requested field of each entry from
// the map's formulas, one parallel loop over the grid rows.

#include <cstdint>

#include "effects/morph/map.h"
#include "platform/parallel.h"

namespace morph {

// An eye's source column (before the fixed-point store) and shade sine.
struct EyeValue {
  double column;
  double shade;
};

// Formula: EyeValue eye1(double row, double column), eye2(...), and
// double row(double row, double column), each with its wrap applied.
template <class Formula>
void buildMapFields(MapEntry* map, int32_t columns, int32_t rows, const Formula& formula, unsigned fields) {
  if (columns <= 0 || rows <= 0) return;
  platform::parallelFor(0, rows, [&](int64_t i) {
    MapEntry* entry = map + i * columns;
    const double di = static_cast<double>(i);
    for (int32_t j = 0; j < columns; ++j, ++entry) {
      const double dj = static_cast<double>(j);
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
      if (fields & kRowField) entry->y = fixedPosition(formula.row(di, dj));
    }
  });
}

template <class Formula>
MapEntry mapEntryAt(const Formula& formula, int32_t row, int32_t column) {
  const double di = row, dj = column;
  const EyeValue e1 = formula.eye1(di, dj);
  const EyeValue e2 = formula.eye2(di, dj);
  return {fixedPosition(e1.column), fixedPosition(e2.column), fixedPosition(formula.row(di, dj)),
          fixedShade(e1.shade), fixedShade(e2.shade)};
}

// Hands visit the formula of map n: 0 the current map, 1 to 4 the targets.
template <template <int> class Formula, class Geometry, class Visit>
auto withFormula(int mapNumber, const Geometry& g, const Visit& visit) {
  switch (mapNumber) {
    case 1: return visit(Formula<1>{g});
    case 2: return visit(Formula<2>{g});
    case 3: return visit(Formula<3>{g});
    case 4: return visit(Formula<4>{g});
    default: return visit(Formula<kCurrentMap>{g});
  }
}

// The requested fields of map n on a grid of columns x rows; other map
// numbers build nothing.
template <template <int> class Formula, class Geometry>
void buildFields(MapEntry* map, int mapNumber, int32_t columns, int32_t rows, const Geometry& g, unsigned fields) {
  if (mapNumber < 0 || mapNumber > kTargetCount) return;
  withFormula<Formula>(mapNumber, g, [&](const auto& f) { buildMapFields(map, columns, rows, f, fields); });
}

template <template <int> class Formula, class Geometry>
MapEntry entryOf(int mapNumber, const Geometry& g, int32_t row, int32_t column) {
  return withFormula<Formula>(mapNumber, g, [&](const auto& f) { return mapEntryAt(f, row, column); });
}

}  // namespace morph
