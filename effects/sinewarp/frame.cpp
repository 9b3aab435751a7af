// The plug-ins' frame pass. Remap, feedback update and mix all read and write
// pixel (x, y) of the same images, so one pass does all three; the source row
// and column of a pixel come from tables instead of three square roots per
// pixel, and the byte arithmetic runs over whole tile rows in forms that
// vectorise.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "effects/sinewarp/frame.h"
#include "effects/sinewarp/hooks.h"
#include "platform/blend.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"

namespace sinewarp {
namespace {

// A map's y depends only on the output row and the waved row, and its x only
// on the column (and, for TwoAxis, the waved column): the tables hold the
// source row (as the byte offset of its first pixel) or column the remap
// would take from that map value.

template <Variant V>
void buildRowSources(const WaveSettings& s, const SinCosEntry* table, int64_t* rowSources) {
  const int32_t h = s.height, halfH = h >> 1;
  // A square root per entry of kMaxWaveSpan.
  platform::parallelFor(0, h, int64_t{kMaxWaveSpan} * 64, [&](int64_t row) {
    const int32_t y = static_cast<int32_t>(row);
    const int32_t amplitude = rowAmplitude(s, table, y);
    const int32_t lo = std::min(0, 2 * amplitude), hi = std::max(0, 2 * amplitude);
    const float yr = static_cast<float>(y - halfH) * s.zd;
    const float yr2 = yr * yr;
    int64_t* out = rowSources + row * kMaxWaveSpan;
    for (int32_t o = lo; o <= hi; ++o) {
      const int32_t sy = wrapInto(int64_t{y} + o, h);
      const float ys = static_cast<float>(sy - halfH) * s.zs;
      out[o - lo] = int64_t{sourceRow(mapY<V>(sy, ys, yr, yr2, s.zf), h)} * s.width * s.bytesPerPixel;
    }
  });
}

// One table per wave offset 0 .. 2 ax; the members whose columns do not move
// have ax = 0 and so one table.
template <Variant V>
void buildColumnSources(const WaveSettings& s, int32_t* columns1, int32_t* columns2) {
  const int32_t w = s.width, halfW = w >> 1;
  platform::parallelFor(0, 2 * int64_t{s.amplitudeX} + 1, int64_t{w} * 64, [&](int64_t offset) {
    int32_t* out1 = columns1 + offset * w;
    int32_t* out2 = columns2 + offset * w;
    for (int32_t x = 0; x < w; ++x) {
      const float xs = static_cast<float>(wrapInto(x + offset, w) - halfW) * s.zs;
      out1[x] = sourceColumn(mapX<V>(x, xs, s.centre1, s.zf), w);
      out2[x] = sourceColumn(mapX<V>(x, xs, s.centre2, s.zf), w);
    }
  });
}

uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }

RowKey rowKey(const WaveSettings& s) {
  return {s.amplitudeY, s.variant == Variant::Envelope ? s.rowStep : 0, s.bytesPerPixel,
          bitsOf(s.zs), bitsOf(s.zd), bitsOf(s.zf)};
}

ColumnKey columnKey(const WaveSettings& s) {
  return {s.amplitudeX, bitsOf(s.zs), bitsOf(s.zf), bitsOf(s.centre1), bitsOf(s.centre2)};
}

// Rebuilds a table only when its inputs changed since it was last built.
template <class Key, class Build>
void refresh(std::optional<Key>& stored, const Key& key, const Build& build) {
  if (stored == key) return;
  build();
  stored = key;
}

// The feedback update composites the work image with itself at one constant
// amount, so it maps each colour byte through one table. The table is taken
// from the composite itself, run once over the 256 byte values.
std::array<uint8_t, 256> feedbackFold(int32_t bytesPerPixel, int32_t amount) {
  std::array<uint8_t, 256 * 4> ramp{}, folded{};
  for (int32_t i = 0; i < 256; ++i) {
    for (int32_t k = 0; k < bytesPerPixel; ++k) ramp[static_cast<size_t>(i * bytesPerPixel + k)] = static_cast<uint8_t>(i);
  }
  shell::compositeFrames(folded.data(), ramp.data(), folded.data(), 256, 1, bytesPerPixel, amount,
                         platform::AlphaType::ATop);
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < 256; ++i) table[i] = folded[i * static_cast<size_t>(bytesPerPixel)];
  return table;
}

// The frame goes in tiles of up to kTileWidth pixels by kTileHeight rows: the
// waved source rows of neighbouring columns lie close together, so a tile's
// source pixels stay in cache while its output pixels read them.
inline constexpr int64_t kTileWidth = 64;
inline constexpr int64_t kTileHeight = 32;
inline constexpr int64_t kLaneBytes = kTileWidth * 4;

// Per-byte constants of one tile row, the pixel's pattern repeated: every
// byte, colour or alpha, then follows one formula.
struct Lanes {
  alignas(16) uint16_t feed[kLaneBytes];    // the channel's feed; 256 where the source byte is taken whole
  alignas(16) uint16_t weight[kLaneBytes];  // the "FX Amount" weight; 0 for alpha, which the mix keeps
};

Lanes makeLanes(const WaveSettings& s) {
  const bool fedAlpha = s.alphaMode == 1;
  const uint16_t feeds[4] = {static_cast<uint16_t>(s.feeds.blue), static_cast<uint16_t>(s.feeds.green),
                             static_cast<uint16_t>(s.feeds.red),
                             static_cast<uint16_t>(fedAlpha ? s.feeds.alpha : 256)};
  Lanes lanes{};
  for (int64_t j = 0; j < kLaneBytes; ++j) {
    const int64_t k = j % s.bytesPerPixel;
    lanes.feed[j] = feeds[k];
    lanes.weight[j] = static_cast<uint16_t>(k == 3 ? 0 : s.mixAmount);
  }
  return lanes;
}

struct Pass {
  const WaveSettings& s;
  const SinCosEntry* table;
  const int64_t* rowSources;
  const int32_t* columns1;
  const int32_t* columns2;
  const shell::Eyes& eyes;
  uint8_t* feedback1;
  uint8_t* feedback2;
  std::array<uint8_t, 256> fold;
  bool foldChanges;  // false when the feedback update gives the work image back
  uint8_t alphaOr;   // 255 where the alpha byte is opaque
  Lanes lanes;
};

// One eye's tile row, its source pixels already gathered.
template <int Bpp>
void finishRow(const Pass& p, const uint8_t* gathered, uint8_t* feedback, const uint8_t* in, uint8_t* out, int64_t n) {
  // The fed step of remapWithFeed, in place on the feedback bytes.
  platform::blend256Row(feedback, feedback, gathered, p.lanes.feed, n * Bpp);
  if (p.foldChanges) {
    for (int64_t i = 0; i < n * Bpp; i += Bpp) {
      // The composite leaves the work image's alpha byte as it is.
      for (int k = 0; k < 3; ++k) feedback[i + k] = p.fold[feedback[i + k]];
    }
  }
  // The "FX Amount" mix.
  platform::mix255Row(out, in, feedback, p.lanes.weight, n * Bpp);
}

// Byte offsets of one tile row's source pixels in each eye.
struct SourceRow {
  int64_t eye1[kTileWidth];
  int64_t eye2[kTileWidth];
};

template <int Bpp, bool TwoAxis>
void findSources(const Pass& p, int64_t y, int64_t x0, int64_t n, SourceRow& sources) {
  const WaveSettings& s = p.s;
  const int64_t w = s.width;
  const uint32_t columnStep = static_cast<uint32_t>(s.columnStep);
  const int32_t amplitude = rowAmplitude(s, p.table, static_cast<int32_t>(y));
  // Indexed by the wave offset itself, which may be negative for Envelope.
  const int64_t* rows = p.rowSources + y * kMaxWaveSpan - std::min(0, 2 * amplitude);
  uint32_t u = static_cast<uint32_t>((rowStartPhase(s, static_cast<int32_t>(y)) + x0 * columnStep) & kPhaseMask);
  for (int64_t i = 0; i < n; ++i) {
    const int32_t q = p.table[u].sinValue;
    const int64_t r = rows[waveOffset(q, amplitude)];
    int64_t c1, c2;
    if constexpr (TwoAxis) {
      const int64_t columnOffset = int64_t{waveOffset(q, s.amplitudeX)} * w + x0 + i;
      c1 = p.columns1[columnOffset];
      c2 = p.columns2[columnOffset];
    } else {
      c1 = p.columns1[x0 + i];
      c2 = p.columns2[x0 + i];
    }
    sources.eye1[i] = r + c1 * Bpp;
    sources.eye2[i] = r + c2 * Bpp;
    __builtin_prefetch(p.eyes.input[0] + sources.eye1[i]);
    __builtin_prefetch(p.eyes.input[1] + sources.eye2[i]);
    u = (u + columnStep) & kPhaseMask;
  }
}

template <int Bpp>
void gather(const uint8_t* in, const int64_t* offsets, int64_t n, uint8_t alphaOr, uint8_t* gathered) {
  for (int64_t i = 0; i < n; ++i) {
    std::memcpy(gathered + i * Bpp, in + offsets[i], Bpp);
    if constexpr (Bpp == 4) gathered[i * 4 + 3] |= alphaOr;
  }
}

template <int Bpp, bool TwoAxis>
void fusedTiles(const Pass& p) {
  const WaveSettings& s = p.s;
  const int64_t w = s.width;
  const int64_t tilesAcross = (w + kTileWidth - 1) / kTileWidth;
  const int64_t tilesDown = (int64_t{s.height} + kTileHeight - 1) / kTileHeight;
  platform::parallelFor(0, tilesAcross * tilesDown, kTileWidth * kTileHeight * 8 * Bpp, [&](int64_t tile) {
    const int64_t x0 = (tile % tilesAcross) * kTileWidth;
    const int64_t n = std::min(w - x0, kTileWidth);
    const int64_t y0 = (tile / tilesAcross) * kTileHeight;
    const int64_t y1 = std::min(int64_t{s.height}, y0 + kTileHeight);
    alignas(16) uint8_t gathered1[kLaneBytes], gathered2[kLaneBytes];
    // The next row's sources are found, and fetched, while this row is worked.
    SourceRow sources[2];
    findSources<Bpp, TwoAxis>(p, y0, x0, n, sources[0]);
    for (int64_t y = y0; y < y1; ++y) {
      const SourceRow& now = sources[(y - y0) & 1];
      if (y + 1 < y1) {
        findSources<Bpp, TwoAxis>(p, y + 1, x0, n, sources[(y + 1 - y0) & 1]);
        const int64_t next = ((y + 1) * w + x0) * Bpp;
        for (int64_t b = 0; b < n * Bpp; b += 64) {
          for (const uint8_t* image : {p.eyes.input[0], p.eyes.input[1], static_cast<const uint8_t*>(p.feedback1),
                                       static_cast<const uint8_t*>(p.feedback2)}) {
            __builtin_prefetch(image + next + b);
          }
        }
      }
      gather<Bpp>(p.eyes.input[0], now.eye1, n, p.alphaOr, gathered1);
      gather<Bpp>(p.eyes.input[1], now.eye2, n, p.alphaOr, gathered2);
      const int64_t at = (y * w + x0) * Bpp;
      finishRow<Bpp>(p, gathered1, p.feedback1 + at, p.eyes.input[0] + at, p.eyes.output[0] + at, n);
      finishRow<Bpp>(p, gathered2, p.feedback2 + at, p.eyes.input[1] + at, p.eyes.output[1] + at, n);
    }
  });
}

}  // namespace

void runEffect(SineWarpState& state, ParameterValues values, int32_t bytesPerPixel, const shell::Eyes& eyes) {
  const WaveSettings s = frameSettings(state.variant, values, state.width, state.height, bytesPerPixel, state.wavePhase);
  if ((bytesPerPixel != 3 && bytesPerPixel != 4) || s.width <= 0 || s.height <= 0) return;

  const std::array<uint8_t, 256> fold = feedbackFold(bytesPerPixel, s.feedbackAmount);
  bool foldChanges = false;
  for (int i = 0; i < 256; ++i) foldChanges = foldChanges || fold[static_cast<size_t>(i)] != i;
  // Byte 3 of 4-byte pixels: copied from the source (alphaMode 0), fed (1) or 255.
  const uint8_t alphaOr = bytesPerPixel == 4 && s.alphaMode != 0 && s.alphaMode != 1 ? 255 : 0;

  withVariant(state.variant, [&](auto variant) {
    constexpr Variant V = decltype(variant)::value;
    GeometryCache& cache = state.cache;
    refresh(cache.rowKey, rowKey(s), [&] { buildRowSources<V>(s, state.sinCosTable, cache.rowSources.get()); });
    refresh(cache.columnKey, columnKey(s),
            [&] { buildColumnSources<V>(s, cache.columnSources1.get(), cache.columnSources2.get()); });
    const Pass p{s, state.sinCosTable, cache.rowSources.get(), cache.columnSources1.get(),
                 cache.columnSources2.get(), eyes, state.feedbackEye1.get(), state.feedbackEye2.get(),
                 fold, foldChanges, alphaOr, makeLanes(s)};
    constexpr bool kTwoAxis = V == Variant::TwoAxis;
    if (bytesPerPixel == 3) return fusedTiles<3, kTwoAxis>(p);
    fusedTiles<4, kTwoAxis>(p);
  });
}

int frameHook(const shell::FrameContext& frame) {
  runEffect(stateOf(frame), frame.valuesOf<param::kCount>(), frame.bytesPerPixel, frame.eyes);
  return 0;
}

}  // namespace sinewarp
