#include "effects/morph/frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "effects/morph/hooks.h"
#include "effects/morph/render.h"
#include "effects/morph/state.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"

namespace morph {
namespace {

void morphRow(MapEntry* c, const MapEntry* t, int32_t columns, int32_t weight) {
  for (int32_t j = 0; j < columns; ++j, ++c, ++t) {
    c->x1 = morphStep(c->x1, t->x1, weight);
    c->x2 = morphStep(c->x2, t->x2, weight);
    c->y = morphStep(c->y, t->y, weight);
    c->shade1 = static_cast<int16_t>(morphStep(c->shade1, t->shade1, weight));
    c->shade2 = static_cast<int16_t>(morphStep(c->shade2, t->shade2, weight));
  }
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

struct Shading {
  int32_t colour;  // S
  int32_t alpha;   // A
};

static_assert(std::endian::native == std::endian::little, "the 4-byte pixel path reads B, G, R, A as one word");

// (byte x f) >> 8 for the three colour bytes of a pixel word at once: two
// bytes per 16-bit lane, each product below 65536.
inline uint32_t shadeColours(uint32_t p, uint32_t factor) {
  const uint32_t even = (((p & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
  const uint32_t odd = (((p >> 8) & 0x000000FFu) * factor) & 0x0000FF00u;
  return even | odd;
}

// A 3-byte pixel is read as a word where the byte after it belongs to the
// eye (every pixel but the eye's last), and written as one where the byte
// after it is the next pixel of the same row, which the row's draw writes
// next.
struct Wide3 {
  bool read;
  bool write;
};

template <int Bpp, bool ShadeColour, bool ShadeAlpha>
inline void putPixel(uint8_t* d, const uint8_t* s, uint32_t factor, uint32_t alphaFactor, Wide3 wide = {}) {
  if constexpr (Bpp == 4) {
    uint32_t p;
    std::memcpy(&p, s, 4);
    if constexpr (ShadeColour) {
      uint32_t alpha = p & 0xFF000000u;
      if constexpr (ShadeAlpha) alpha = uint32_t{shadeByte(s[3], static_cast<int32_t>(alphaFactor))} << 24;
      p = shadeColours(p, factor) | alpha;
    }
    std::memcpy(d, &p, 4);
  } else {
    uint32_t p;
    if (wide.read) {
      std::memcpy(&p, s, 4);
    } else {
      p = uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16;
    }
    if constexpr (ShadeColour) p = shadeColours(p, factor);
    if (wide.write) {
      std::memcpy(d, &p, 4);
    } else {
      d[0] = static_cast<uint8_t>(p);
      d[1] = static_cast<uint8_t>(p >> 8);
      d[2] = static_cast<uint8_t>(p >> 16);
    }
  }
}

// Everything one frame's row loop reads and writes.
struct FrameJob {
  // The current map: built first where no frame has read it yet, then
  // morphed toward the selected target (whose pending fields are built
  // first), then turned into the view.
  MapEntry* current;
  MapEntry* target;
  int targetNumber;
  unsigned targetFields;
  MapInputs targetInputs;
  bool buildCurrent;
  MapInputs currentInputs;
  MapRowsBuilder buildRows;
  int32_t weight;
  bool morph;
  bool refreshView;

  void* view;  // ViewEntry or WideViewEntry, in output order
  uint8_t* alphaFactors;
  const int32_t* columnLookup;
  const int32_t* rowLookup;
  const uint8_t* source1;
  const uint8_t* source2;
  uint8_t* work1;
  uint8_t* work2;
  uint8_t* out1;  // null: the mix runs after the loop
  uint8_t* out2;
  int32_t amount;
  int32_t width;
  int32_t height;
  MapGrid grid;
  bool upright;  // orientation 2: entry i at pixel i; otherwise the map turned by 180 degrees
  Shading strength;
};

inline constexpr int64_t kPrefetchAhead = 16;

template <class View>
constexpr bool kQuarter = std::is_same_v<View, WideViewEntry>;

// The view of one entry. At full resolution every cell lies in the lookups
// (the builders and the morph keep it so); on the quarter grid the cells of
// narrow grids are held at the last one.
template <class View>
inline View viewOf(const MapEntry& e, const FrameJob& job) {
  const auto f1 = static_cast<uint8_t>(shadeFactor(e.shade1, job.strength.colour));
  const auto f2 = static_cast<uint8_t>(shadeFactor(e.shade2, job.strength.colour));
  if constexpr (kQuarter<View>) {
    const int32_t lastColumnCell = 4 * job.grid.columns - 1, lastRowCell = 4 * job.grid.rows - 1;
    return {std::clamp(e.x1 >> 8, 0, lastColumnCell), std::clamp(e.x2 >> 8, 0, lastColumnCell),
            std::clamp(e.y >> 8, 0, lastRowCell), f1, f2};
  } else {
    return {static_cast<uint16_t>(e.x1 >> 8), static_cast<uint16_t>(e.x2 >> 8), static_cast<uint16_t>(e.y >> 8), f1,
            f2};
  }
}

// The map work of one band: its map row made current, then its view row.
template <class View, bool ShadeAlpha>
void refreshBand(const FrameJob& job, int64_t band, View* viewRow, uint8_t* alphaRow) {
  const int32_t columns = job.grid.columns;
  const int64_t mapRow = job.upright ? band : job.grid.rows - 1 - band;
  if (job.buildCurrent) job.buildRows(job.current, kCurrentMap, job.currentInputs, kAllFields, mapRow, mapRow + 1);
  MapEntry* current = job.current + mapRow * columns;
  if (job.morph) {
    if (job.targetFields != 0) {
      job.buildRows(job.target, job.targetNumber, job.targetInputs, job.targetFields, mapRow, mapRow + 1);
    }
    morphRow(current, job.target + mapRow * columns, columns, job.weight);
  }
  for (int32_t j = 0; j < columns; ++j) {
    const MapEntry& e = current[job.upright ? j : columns - 1 - j];
    viewRow[j] = viewOf<View>(e, job);
    if constexpr (ShadeAlpha) {
      alphaRow[2 * j] = static_cast<uint8_t>(shadeFactor(e.shade1, job.strength.alpha));
      alphaRow[2 * j + 1] = static_cast<uint8_t>(shadeFactor(e.shade2, job.strength.alpha));
    }
  }
}

// What the draw of one output row reads, in locals: the byte stores of a
// row may alias anything, a FrameJob field included.
struct RowDraw {
  const int32_t* columnLookup;
  const int32_t* rowLookup;
  const uint8_t* source1;
  const uint8_t* source2;
  uint8_t* d1;
  uint8_t* d2;
  int64_t width;
  int64_t height;
  int64_t lastPixel;  // W x H - 1
};

inline RowDraw rowDraw(const FrameJob& job, int64_t r, int bpp) {
  const int64_t width = job.width;
  return {job.columnLookup, job.rowLookup, job.source1, job.source2, job.work1 + r * width * bpp,
          job.work2 + r * width * bpp, width, job.height, width * job.height - 1};
}

// Output row r at full resolution: pixel c draws view entry c.
template <int Bpp, bool ShadeColour, bool ShadeAlpha>
void drawFullRow(const RowDraw row, const ViewEntry* view, const uint8_t* alpha) {
  const int32_t* const columnLookup = row.columnLookup;
  const int32_t* const rowLookup = row.rowLookup;
  const uint8_t* const source1 = row.source1;
  const uint8_t* const source2 = row.source2;
  uint8_t* d1 = row.d1;
  uint8_t* d2 = row.d2;
  const int64_t width = row.width;
  // The source reads scatter over the eye: ask for them early.
  const int64_t ahead = std::min(width, kPrefetchAhead);
  for (int64_t c = 0; c < ahead; ++c) {
    const ViewEntry& v = view[c];
    const int64_t sourceRow = int64_t{rowLookup[v.row]} * width;
    __builtin_prefetch(source1 + (sourceRow + columnLookup[v.column1]) * Bpp);
    __builtin_prefetch(source2 + (sourceRow + columnLookup[v.column2]) * Bpp);
  }
  for (int64_t c = 0; c < width; ++c, d1 += Bpp, d2 += Bpp) {
    if (c + kPrefetchAhead < width) {
      const ViewEntry& v = view[c + kPrefetchAhead];
      const int64_t sourceRow = int64_t{rowLookup[v.row]} * width;
      __builtin_prefetch(source1 + (sourceRow + columnLookup[v.column1]) * Bpp);
      __builtin_prefetch(source2 + (sourceRow + columnLookup[v.column2]) * Bpp);
    }
    const ViewEntry v = view[c];
    const int64_t sourceRow = int64_t{rowLookup[v.row]} * width;
    const int64_t p1 = sourceRow + columnLookup[v.column1], p2 = sourceRow + columnLookup[v.column2];
    const bool writeWide = c + 1 < width;
    putPixel<Bpp, ShadeColour, ShadeAlpha>(d1, source1 + p1 * Bpp, v.factor1, ShadeAlpha ? alpha[2 * c] : 0u,
                                           {p1 < row.lastPixel, writeWide});
    putPixel<Bpp, ShadeColour, ShadeAlpha>(d2, source2 + p2 * Bpp, v.factor2, ShadeAlpha ? alpha[2 * c + 1] : 0u,
                                           {p2 < row.lastPixel, writeWide});
  }
}

// Output row r on the quarter grid: each entry covers a 4 x 4 block, the last
// row and column of entries stretch over what W and H leave; a lookup value
// names a block and the pixel's place within its own block picks the pixel
// in the source block.
template <int Bpp, bool ShadeColour, bool ShadeAlpha>
void drawQuarterRow(const RowDraw row, const WideViewEntry* view, const uint8_t* alpha, int64_t lastColumn,
                    int64_t r) {
  const int32_t* const columnLookup = row.columnLookup;
  const int32_t* const rowLookup = row.rowLookup;
  const uint8_t* const source1 = row.source1;
  const uint8_t* const source2 = row.source2;
  uint8_t* d1 = row.d1;
  uint8_t* d2 = row.d2;
  const int64_t width = row.width, lastRow = row.height - 1;
  for (int64_t c = 0; c < width; ++c, d1 += Bpp, d2 += Bpp) {
    const int64_t g = std::min(c >> 2, lastColumn);
    const WideViewEntry& v = view[g];
    const int64_t sourceRow = std::min<int64_t>(4 * int64_t{rowLookup[v.row]} + (r & 3), lastRow);
    const int64_t column1 = std::min<int64_t>(4 * int64_t{columnLookup[v.column1]} + (c & 3), width - 1);
    const int64_t column2 = std::min<int64_t>(4 * int64_t{columnLookup[v.column2]} + (c & 3), width - 1);
    const int64_t p1 = sourceRow * width + column1, p2 = sourceRow * width + column2;
    const bool writeWide = c + 1 < width;
    putPixel<Bpp, ShadeColour, ShadeAlpha>(d1, source1 + p1 * Bpp, v.factor1, ShadeAlpha ? alpha[2 * g] : 0u,
                                           {p1 < row.lastPixel, writeWide});
    putPixel<Bpp, ShadeColour, ShadeAlpha>(d2, source2 + p2 * Bpp, v.factor2, ShadeAlpha ? alpha[2 * g + 1] : 0u,
                                           {p2 < row.lastPixel, writeWide});
  }
}

// One band: a map row (at full resolution) or a grid row (on the quarter
// grid) and the output rows that draw it, output band b drawing map row b or,
// turned, the last row but b.
template <class View, int Bpp, bool ShadeColour, bool ShadeAlpha>
void runBand(const FrameJob& job, int64_t band) {
  const int32_t columns = job.grid.columns;
  View* viewRow = static_cast<View*>(job.view) + band * columns;
  uint8_t* alphaRow = ShadeAlpha ? job.alphaFactors + band * 2 * columns : nullptr;
  if (job.refreshView) refreshBand<View, ShadeAlpha>(job, band, viewRow, alphaRow);
  int64_t first = band, last = band + 1;
  if constexpr (kQuarter<View>) {
    first = 4 * band;
    last = band == job.grid.rows - 1 ? job.height : first + 4;
  }
  const int64_t rowBytes = int64_t{job.width} * Bpp;
  for (int64_t r = first; r < last; ++r) {
    if constexpr (kQuarter<View>) {
      drawQuarterRow<Bpp, ShadeColour, ShadeAlpha>(rowDraw(job, r, Bpp), viewRow, alphaRow, columns - 1, r);
    } else {
      drawFullRow<Bpp, ShadeColour, ShadeAlpha>(rowDraw(job, r, Bpp), viewRow, alphaRow);
    }
    if (job.out1 != nullptr) {
      const int64_t o = r * rowBytes;
      shell::mixFxAmountRow<Bpp>(job.out1 + o, job.source1 + o, job.work1 + o, job.width, job.amount);
      shell::mixFxAmountRow<Bpp>(job.out2 + o, job.source2 + o, job.work2 + o, job.width, job.amount);
    }
  }
}

template <class View, int Bpp, bool ShadeColour, bool ShadeAlpha>
void runBands(const FrameJob& job) {
  // What one band moves: the view, two source reads, two work writes and
  // two mixes per pixel; a map build costs far more.
  int64_t bytes = int64_t{job.width} * (kQuarter<View> ? 4 : 1) * (sizeof(View) + 8 * Bpp);
  if (job.buildCurrent || job.targetFields != 0) bytes += int64_t{job.grid.columns} * 256;
  platform::parallelFor(0, job.grid.rows, bytes,
                        [&](int64_t band) { runBand<View, Bpp, ShadeColour, ShadeAlpha>(job, band); });
}

template <class View, int Bpp>
void runBandsShaded(const FrameJob& job) {
  if (job.strength.colour <= 0) return runBands<View, Bpp, false, false>(job);
  if constexpr (Bpp == 4) {
    if (job.strength.alpha > 0) return runBands<View, Bpp, true, true>(job);
  }
  runBands<View, Bpp, true, false>(job);
}

template <class View>
void runBandsOf(const FrameJob& job, int32_t bpp) {
  if (bpp == 4) {
    runBandsShaded<View, 4>(job);
  } else {
    runBandsShaded<View, 3>(job);
  }
}

bool overlaps(const uint8_t* a, const uint8_t* b, std::size_t bytes) {
  const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + bytes && y < x + bytes;
}

}  // namespace

void runEffect(const shell::FrameContext& frame) {
  MorphState& s = stateOf(frame);
  const ParameterValues v = frame.valuesOf<param::kCount>();
  const shell::Eyes& eyes = frame.eyes;
  const MapGrid& grid = s.grid;
  const int32_t width = frame.width, height = frame.height, bpp = frame.bytesPerPixel;

  const int target = selectTarget(v[param::kTwisterMap]);
  if (target != s.selectedTarget) {
    s.selectedTarget = target;
    s.morphProgress = 0.0f;
  }
  makeTwisterMap(s, {width, height, v[param::kCtrXLeftEye], v[param::kCtrXRightEye]}, target);

  // The progress is updated before it is tested: the frame that reaches 0.99
  // does not morph. A weight of 0 moves nothing.
  const float blend = v[param::kMapBlend];
  const int32_t weight = static_cast<int32_t>(255.0f * blend);
  s.morphProgress = blend * (1.0f - s.morphProgress) + s.morphProgress;
  const bool morph = s.morphProgress < 0.99f && weight != 0;

  const int32_t columnIndex = static_cast<int32_t>((1.0f - v[param::kScaleX]) * 31.0f);
  const int32_t rowIndex = static_cast<int32_t>((1.0f - v[param::kScaleY]) * 31.0f);

  s.phaseX += static_cast<double>(v[param::kCosXSinX]) * 0.03125;
  s.phaseY += static_cast<double>(v[param::kSinYSinY]) * 0.03125;
  s.scrollX = scrolled(s.scrollX, columnIndex, v[param::kTransposeX], grid.width);
  s.scrollY = scrolled(s.scrollY, rowIndex, v[param::kTransposeY], grid.height);

  // The offsets' own loops take the period off first, then add it; in the one
  // case where that order gives another value, a tiny negative offset that
  // rounds up to the period, the period itself truncates to W' (H') and the
  // lookup's correction takes it off again: the same lookups.
  const double sinPhaseX = std::sin(s.phaseX);
  const double offX = wrapInto(
      (static_cast<double>(v[param::kOffsetX]) + 4 * sinPhaseX * std::cos(s.phaseX)) * grid.width + s.scrollX,
      grid.width);
  const double offY = wrapInto(
      (static_cast<double>(v[param::kOffsetY]) + 4 * sinPhaseX * std::sin(s.phaseY)) * grid.height + s.scrollY,
      grid.height);
  fillLookup(s.columnLookup.get(), columnIndex, grid.columns, offX);
  fillLookup(s.rowLookup.get(), rowIndex, grid.rows, offY);

  const Shading strength{static_cast<int16_t>(255.0f * v[param::kShadeAmount]),
                         static_cast<int16_t>(255.0f * v[param::kAlphaShade])};
  const int32_t amount = shell::fxAmountWeight(v[param::kFxAmount]);
  // The instance was created with this count, so it fits.
  const auto eyeBytes = static_cast<std::size_t>(platform::byteCount(width, height, bpp));

  if (entryCount(grid) == 0) {
    // No grid to draw with (a frame under 4 pixels on one side in quarter mode).
    s.currentPending = false;
    platform::parallelCopy(s.workEye1.get(), eyes.input[0], eyeBytes);
    platform::parallelCopy(s.workEye2.get(), eyes.input[1], eyeBytes);
    shell::mixFxAmount(eyes.output[0], eyes.input[0], s.workEye1.get(), width, height, bpp, amount);
    shell::mixFxAmount(eyes.output[1], eyes.input[1], s.workEye2.get(), width, height, bpp, amount);
    return;
  }

  // The mix goes into the row loop unless an output eye shares memory with
  // an input eye, which the remap reads anywhere.
  const bool fuseMix = !overlaps(eyes.output[0], eyes.input[0], eyeBytes) &&
                       !overlaps(eyes.output[0], eyes.input[1], eyeBytes) &&
                       !overlaps(eyes.output[1], eyes.input[0], eyeBytes) &&
                       !overlaps(eyes.output[1], eyes.input[1], eyeBytes);
  const bool refreshView = s.currentPending || morph || !s.viewKey.valid || s.viewKey.colour != strength.colour ||
                           s.viewKey.alpha != strength.alpha;
  FrameJob job{};
  job.current = s.currentMap.get();
  job.target = s.map(target);
  job.targetNumber = target;
  job.targetFields = morph ? s.pendingTargetFields(target) : 0u;
  job.targetInputs = s.targetWanted[target - 1].inputs;
  job.buildCurrent = s.currentPending;
  job.currentInputs = s.currentInputs;
  job.buildRows = s.rowsBuilder();
  job.weight = weight;
  job.morph = morph;
  job.refreshView = refreshView;
  job.view = grid.quarter ? static_cast<void*>(s.wideView.get()) : static_cast<void*>(s.view.get());
  job.alphaFactors = s.alphaFactors.get();
  job.columnLookup = s.columnLookup.get();
  job.rowLookup = s.rowLookup.get();
  job.source1 = eyes.input[0];
  job.source2 = eyes.input[1];
  job.work1 = s.workEye1.get();
  job.work2 = s.workEye2.get();
  job.out1 = fuseMix ? eyes.output[0] : nullptr;
  job.out2 = fuseMix ? eyes.output[1] : nullptr;
  job.amount = amount;
  job.width = width;
  job.height = height;
  job.grid = grid;
  job.upright = frame.orientation == 2;
  job.strength = strength;
  if (grid.quarter) {
    runBandsOf<WideViewEntry>(job, bpp);
  } else {
    runBandsOf<ViewEntry>(job, bpp);
  }

  s.currentPending = false;
  if (morph) s.targetBuilt[target - 1] = s.targetWanted[target - 1];
  if (refreshView) s.viewKey = {true, strength.colour, strength.alpha};
  if (!fuseMix) {
    shell::mixFxAmount(eyes.output[0], eyes.input[0], s.workEye1.get(), width, height, bpp, amount);
    shell::mixFxAmount(eyes.output[1], eyes.input[1], s.workEye2.get(), width, height, bpp, amount);
  }
}

int frameHook(const shell::FrameContext& frame) {
  runEffect(frame);
  return 0;
}

}  // namespace morph
