#include "effects/morph/render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "effects/morph/state.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"

namespace morph {
namespace {

void morphToward(MapEntry* current, const MapEntry* target, const MapGrid& grid, int32_t weight) {
  platform::parallelFor(0, grid.rows, 2 * grid.columns * int64_t{sizeof(MapEntry)}, [&](int64_t r) {
    MapEntry* c = current + r * grid.columns;
    const MapEntry* t = target + r * grid.columns;
    for (int32_t j = 0; j < grid.columns; ++j, ++c, ++t) {
      c->x1 = morphStep(c->x1, t->x1, weight);
      c->x2 = morphStep(c->x2, t->x2, weight);
      c->y = morphStep(c->y, t->y, weight);
      c->shade1 = static_cast<int16_t>(morphStep(c->shade1, t->shade1, weight));
      c->shade2 = static_cast<int16_t>(morphStep(c->shade2, t->shade2, weight));
    }
  });
}

// One correction per frame: a scroll step larger than the period is left for
// the offset's wrap to bring into range.
double scrolled(double scroll, int32_t tableIndex, float transpose, double period) {
  double s = scroll + 24 * (tableIndex + 1) * (0.5 - static_cast<double>(transpose));
  if (s >= period) {
    s = s - period;
  } else if (s < 0.0) {
    s = s + period;
  }
  return s;
}

void fillLookup(int32_t* lookup, const int32_t* wrapTable, int32_t period, double offset) {
  const int32_t shift = static_cast<int32_t>(offset);
  const int64_t cells = int64_t{4} * period;
  for (int64_t k = 0; k < cells; ++k) {
    int32_t c = wrapTable[k] + shift;
    if (c >= period) {
      c -= period;
    } else if (c < 0) {
      c += period;
    }
    lookup[k] = c;
  }
}

struct Shading {
  int32_t colour;  // S
  int32_t alpha;   // A
};

static_assert(std::endian::native == std::endian::little, "the 4-byte pixel path reads B, G, R, A as one word");

template <int Bpp, bool ShadeColour, bool ShadeAlpha>
inline void putPixel(uint8_t* d, const uint8_t* s, int32_t shade, Shading strength) {
  if constexpr (Bpp == 4) {
    uint32_t p;
    std::memcpy(&p, s, 4);
    if constexpr (ShadeColour) {
      // (byte x f) >> 8 for all four bytes at once: two bytes per 16-bit lane,
      // each product below 65536.
      const uint32_t f = static_cast<uint32_t>(shadeFactor(shade, strength.colour));
      const uint32_t even = (((p & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
      const uint32_t odd = (((p >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
      uint32_t alpha = p & 0xFF000000u;
      if constexpr (ShadeAlpha) alpha = uint32_t{shadeByte(s[3], shadeFactor(shade, strength.alpha))} << 24;
      p = even | (odd & 0x0000FF00u) | alpha;
    }
    std::memcpy(d, &p, 4);
  } else if constexpr (!ShadeColour) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  } else {
    const int32_t f = shadeFactor(shade, strength.colour);
    d[0] = shadeByte(s[0], f);
    d[1] = shadeByte(s[1], f);
    d[2] = shadeByte(s[2], f);
  }
}

struct RemapJob {
  const MapEntry* map;
  const int32_t* columnLookup;
  const int32_t* rowLookup;
  const uint8_t* source1;
  const uint8_t* source2;
  uint8_t* work1;
  uint8_t* work2;
  int32_t width;
  int32_t height;
  MapGrid grid;
  bool mapUpright;  // orientation 2: entry i at pixel i; otherwise the map turned by 180 degrees
  Shading strength;
};

inline constexpr int64_t kPrefetchAhead = 16;

// Full resolution: pixel i draws entry i or entry W x H - 1 - i.
template <int Bpp, bool ShadeColour, bool ShadeAlpha>
void remapFull(const RemapJob& job) {
  const int64_t width = job.width;
  const int64_t last = width * job.height - 1;
  platform::parallelFor(0, job.height, width * (4 * Bpp + int64_t{sizeof(MapEntry)}), [&](int64_t r) {
    const int64_t first = r * width;
    const MapEntry* entry = job.mapUpright ? job.map + first : job.map + (last - first);
    const int64_t step = job.mapUpright ? 1 : -1;
    uint8_t* d1 = job.work1 + first * Bpp;
    uint8_t* d2 = job.work2 + first * Bpp;
    for (int64_t c = 0; c < width; ++c, entry += step, d1 += Bpp, d2 += Bpp) {
      // The source reads scatter over the eye: ask for them early.
      if (c + kPrefetchAhead < width) {
        const MapEntry* ahead = entry + kPrefetchAhead * step;
        const int64_t aheadRow = int64_t{job.rowLookup[ahead->y >> 8]} * width;
        __builtin_prefetch(job.source1 + (aheadRow + job.columnLookup[ahead->x1 >> 8]) * Bpp);
        __builtin_prefetch(job.source2 + (aheadRow + job.columnLookup[ahead->x2 >> 8]) * Bpp);
      }
      const int64_t sourceRow = int64_t{job.rowLookup[entry->y >> 8]} * width;
      const uint8_t* s1 = job.source1 + (sourceRow + job.columnLookup[entry->x1 >> 8]) * Bpp;
      const uint8_t* s2 = job.source2 + (sourceRow + job.columnLookup[entry->x2 >> 8]) * Bpp;
      putPixel<Bpp, ShadeColour, ShadeAlpha>(d1, s1, entry->shade1, job.strength);
      putPixel<Bpp, ShadeColour, ShadeAlpha>(d2, s2, entry->shade2, job.strength);
    }
  });
}

// Quarter grid: each entry covers a 4 x 4 block, the last row and column of
// entries stretch over what W and H leave; a lookup value names a block and
// the pixel's place within its own block picks the pixel in the source block.
template <int Bpp, bool ShadeColour, bool ShadeAlpha>
void remapQuarter(const RemapJob& job) {
  const int32_t columns = job.grid.columns, rows = job.grid.rows;
  const int64_t last = int64_t{columns} * rows - 1;
  const int32_t lastColumnCell = 4 * columns - 1, lastRowCell = 4 * rows - 1;
  const int64_t width = job.width;
  platform::parallelFor(0, job.height, width * (4 * Bpp + int64_t{sizeof(MapEntry)}), [&](int64_t r) {
    const int64_t gridRow = std::min<int64_t>(r >> 2, rows - 1) * columns;
    uint8_t* d1 = job.work1 + r * width * Bpp;
    uint8_t* d2 = job.work2 + r * width * Bpp;
    for (int64_t c = 0; c < width; ++c, d1 += Bpp, d2 += Bpp) {
      const int64_t g = gridRow + std::min<int64_t>(c >> 2, columns - 1);
      const MapEntry& e = job.map[job.mapUpright ? g : last - g];
      const int32_t rowCell = std::clamp(e.y >> 8, 0, lastRowCell);
      const int64_t sourceRow = std::min<int64_t>(4 * int64_t{job.rowLookup[rowCell]} + (r & 3), job.height - 1);
      const int32_t cell1 = std::clamp(e.x1 >> 8, 0, lastColumnCell);
      const int32_t cell2 = std::clamp(e.x2 >> 8, 0, lastColumnCell);
      const int64_t column1 = std::min<int64_t>(4 * int64_t{job.columnLookup[cell1]} + (c & 3), width - 1);
      const int64_t column2 = std::min<int64_t>(4 * int64_t{job.columnLookup[cell2]} + (c & 3), width - 1);
      putPixel<Bpp, ShadeColour, ShadeAlpha>(d1, job.source1 + (sourceRow * width + column1) * Bpp, e.shade1,
                                             job.strength);
      putPixel<Bpp, ShadeColour, ShadeAlpha>(d2, job.source2 + (sourceRow * width + column2) * Bpp, e.shade2,
                                             job.strength);
    }
  });
}

template <int Bpp, bool ShadeColour, bool ShadeAlpha>
void remapWith(const RemapJob& job) {
  if (job.grid.quarter) {
    remapQuarter<Bpp, ShadeColour, ShadeAlpha>(job);
  } else {
    remapFull<Bpp, ShadeColour, ShadeAlpha>(job);
  }
}

template <int Bpp>
void remap(const RemapJob& job) {
  if (job.strength.colour <= 0) return remapWith<Bpp, false, false>(job);
  if constexpr (Bpp == 4) {
    if (job.strength.alpha > 0) return remapWith<Bpp, true, true>(job);
  }
  remapWith<Bpp, true, false>(job);
}

}  // namespace

void renderFrame(shell::PlugObj& obj, const stereo::MultiFrame& in, stereo::MultiFrame& out) {
  MorphState& s = *stateOf(obj);
  const MapGrid& grid = s.grid;
  const int32_t width = obj.frameWidth, height = obj.frameHeight;
  const int32_t bpp = shell::bytesPerPixelForBitDepth(obj.bitDepth);

  const int target = selectTarget(obj.param(kTwisterMap));
  if (target != s.selectedTarget) {
    s.selectedTarget = target;
    s.morphProgress = 0.0f;
  }
  s.makeTwisterMap(s, mapInputs(obj), target);

  // The progress is updated before it is tested: the frame that reaches 0.99
  // does not morph.
  const float blend = obj.param(kMapBlend);
  const int32_t weight = static_cast<int32_t>(255.0f * blend);
  s.morphProgress = blend * (1.0f - s.morphProgress) + s.morphProgress;
  if (s.morphProgress < 0.99f && weight != 0) morphToward(s.currentMap.get(), s.map(target), grid, weight);

  const int32_t columnIndex = static_cast<int32_t>((1.0f - obj.param(kScaleX)) * 31.0f);
  const int32_t rowIndex = static_cast<int32_t>((1.0f - obj.param(kScaleY)) * 31.0f);

  s.phaseX += static_cast<double>(obj.param(kCosXSinX)) * 0.03125;
  s.phaseY += static_cast<double>(obj.param(kSinYSinY)) * 0.03125;
  s.scrollX = scrolled(s.scrollX, columnIndex, obj.param(kTransposeX), grid.width);
  s.scrollY = scrolled(s.scrollY, rowIndex, obj.param(kTransposeY), grid.height);

  // The offsets' own loops take the period off first, then add it; in the one
  // case where that order gives another value, a tiny negative offset that
  // rounds up to the period, the period itself truncates to W' (H') and the
  // lookup's correction takes it off again: the same lookups.
  const double sinPhaseX = std::sin(s.phaseX);
  const double offX = wrapInto(
      (static_cast<double>(obj.param(kOffsetX)) + 4 * sinPhaseX * std::cos(s.phaseX)) * grid.width + s.scrollX,
      grid.width);
  const double offY = wrapInto(
      (static_cast<double>(obj.param(kOffsetY)) + 4 * sinPhaseX * std::sin(s.phaseY)) * grid.height + s.scrollY,
      grid.height);
  fillLookup(s.columnLookup.get(), s.columnWrapTable(columnIndex), grid.columns, offX);
  fillLookup(s.rowLookup.get(), s.rowWrapTable(rowIndex), grid.rows, offY);

  const Shading strength{static_cast<int16_t>(255.0f * obj.param(kShadeAmount)),
                         static_cast<int16_t>(255.0f * obj.param(kAlphaShade))};
  if (entryCount(grid) == 0) {
    // No grid to draw with (a frame under 4 pixels on one side in quarter mode).
    const std::size_t bytes = static_cast<std::size_t>(int64_t{width} * height * bpp);
    platform::parallelCopy(s.workEye1.get(), in.pEye1_FrameData, bytes);
    platform::parallelCopy(s.workEye2.get(), in.pEye2_FrameData, bytes);
  } else {
    const RemapJob job{s.currentMap.get(), s.columnLookup.get(), s.rowLookup.get(), in.pEye1_FrameData,
                       in.pEye2_FrameData, s.workEye1.get(), s.workEye2.get(), width, height, grid,
                       obj.orientation == 2, strength};
    if (bpp == 4) {
      remap<4>(job);
    } else {
      remap<3>(job);
    }
  }

  const int32_t amount = shell::fxAmountWeight(obj.param(kFxAmount));
  shell::mixFxAmount(out.pEye1_FrameData, in.pEye1_FrameData, s.workEye1.get(), width, height, bpp, amount);
  shell::mixFxAmount(out.pEye2_FrameData, in.pEye2_FrameData, s.workEye2.get(), width, height, bpp, amount);
}

}  // namespace morph
