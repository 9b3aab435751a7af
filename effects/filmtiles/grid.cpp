// The grid's re-layout and advance. Where no written byte depends on another
// written one (the re-layout, and the advance at "Feed Blend" 0, which copies
// from the shown grid alone) the image rows go to the team, each row taking
// its tiles' rows in the moves' order so that a seam pixel two tiles share
// ends as the later move leaves it. With a feed the moves read the mosaic they
// write, so they run in order on the calling thread, each tile row blended
// eight bytes at a time unless its own writes reach a pixel it reads later.

#include <cstring>

#include "effects/filmtiles/film.h"
#include "platform/blend.h"
#include "platform/buffer.h"
#include "platform/parallel.h"

namespace filmtiles {
namespace {

uint32_t fullSide(int32_t side) { return static_cast<uint32_t>(side) << 16; }

template <int Bpp>
void copyPixels(uint8_t* to, const uint8_t* from, int64_t n, bool reversed) {
  if (!reversed) {
    std::memcpy(to, from, static_cast<std::size_t>(n * Bpp));
    return;
  }
  for (int64_t c = 0; c < n; ++c) std::memcpy(to + (n - 1 - c) * Bpp, from + c * Bpp, Bpp);
}

inline constexpr int64_t kChunk = 256;  // pixels blended at a time

// True when, walking the row's columns in order, a move writes a pixel of
// the mosaic before it reads that pixel as a source: only then does the
// order inside the row matter.
bool writesBeforeReading(const Move& m, int64_t tileWidth) {
  const int64_t first = std::max(m.from.column, m.to.column);
  const int64_t last = std::min(m.from.column, m.to.column) + tileWidth;
  for (int64_t p = first; p < last; ++p) {
    const int64_t read = p - m.from.column, placed = p - m.to.column;
    const int64_t written = m.mirrorX ? tileWidth - 1 - placed : placed;
    if (written < read) return true;
  }
  return false;
}

template <int Bpp>
void feedRow(const Move& m, const uint8_t* o, const uint8_t* ms, uint8_t* d, int64_t tileWidth, int32_t feed,
             bool inOrder) {
  if (inOrder) {
    for (int64_t c = 0; c < tileWidth; ++c) {
      uint8_t pixel[Bpp];
      for (int b = 0; b < Bpp; ++b) pixel[b] = platform::blend256(o[c * Bpp + b], ms[c * Bpp + b], feed);
      std::memcpy(d + (m.mirrorX ? tileWidth - 1 - c : c) * Bpp, pixel, Bpp);
    }
    return;
  }
  alignas(16) uint8_t fed[kChunk * Bpp];
  for (int64_t c0 = 0; c0 < tileWidth; c0 += kChunk) {
    const int64_t n = std::min(kChunk, tileWidth - c0);
    platform::blend256Row(fed, o + c0 * Bpp, ms + c0 * Bpp, platform::U16x8{} + static_cast<uint16_t>(feed), n * Bpp);
    copyPixels<Bpp>(d + (m.mirrorX ? tileWidth - c0 - n : c0) * Bpp, fed, n, m.mirrorX);
  }
}

template <int Bpp>
void advanceEye(const EyeImages& eye, const FrameShape& f, const Grid& g, int32_t feed, const Move* moves,
                int32_t count) {
  const int64_t w = f.width, tw = tilePixels(g.tileW), th = tilePixels(g.tileH);
  const auto at = [&](int64_t column, int64_t row) { return (row * w + column) * Bpp; };
  if (feed == 0) {
    platform::parallelFor(0, f.height, w * Bpp * 2, [&](int64_t y) {
      for (int32_t i = 0; i < count; ++i) {
        const Move& m = moves[i];
        if (y < m.to.row || y >= m.to.row + th) continue;
        const int64_t placed = y - m.to.row, r = m.mirrorY ? th - 1 - placed : placed;
        copyPixels<Bpp>(eye.mosaic + at(m.to.column, y), eye.shown + at(m.from.column, m.from.row + r), tw,
                        m.mirrorX);
      }
    });
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const Move& m = moves[i];
    const bool overlapping = writesBeforeReading(m, tw);
    for (int64_t r = 0; r < th; ++r) {
      const int64_t sourceRow = m.from.row + r, row = m.to.row + (m.mirrorY ? th - 1 - r : r);
      feedRow<Bpp>(m, eye.shown + at(m.from.column, sourceRow), eye.mosaic + at(m.from.column, sourceRow),
                   eye.mosaic + at(m.to.column, row), tw, feed, overlapping && row == sourceRow);
    }
  }
}

// One slot the re-layout fills: where it lies and where its picture starts
// in the old grid.
struct Carry {
  Slot to;
  uint32_t oldX;
  uint32_t oldY;
};

template <int Bpp>
void relayoutEye(const EyeImages& eye, const FrameShape& f, const Grid& from, const Grid& to) {
  const uint32_t fullW = fullSide(f.width), fullH = fullSide(f.height);
  const int64_t w = f.width, h = f.height, tw = tilePixels(to.tileW), th = tilePixels(to.tileH);
  const uint32_t stepX = from.tileW / (to.tileW >> 16), stepY = from.tileH / (to.tileH >> 16);
  const int32_t slots = to.countX * to.countY, oldSlots = from.countX * from.countY;

  // Both walks go from the newest slot back, leftwards along a row, then to
  // the right end of the row above; their rows are flush with the bottom of
  // the picture.
  Carry carries[16 * 16];
  uint32_t newX = fullW - to.tileW, newY = f.bottomUp ? 0 : fullH - to.tileH;
  uint32_t oldX = fullW - from.tileW, oldY = f.bottomUp ? 0 : fullH - from.tileH;
  for (int32_t i = 0; i < slots; ++i) {
    carries[i] = {slotAt(newX, newY, f, to), oldX, oldY};
    if (i < oldSlots - 1) {
      oldX -= from.tileW;
      if (oldX > static_cast<uint32_t>(from.countX) * from.tileW) {  // went below 0
        oldX = fullW - from.tileW;
        oldY = f.bottomUp ? oldY + from.tileH : oldY - from.tileH;
      }
    }
    newX -= to.tileW;
    if (newX > static_cast<uint32_t>(to.countX) * to.tileW) {
      newY = f.bottomUp ? newY + to.tileH : newY - to.tileH;
      newX = fullW - to.tileW;
    }
  }

  platform::parallelFor(0, h, w * Bpp * 2, [&](int64_t y) {
    for (int32_t i = 0; i < slots; ++i) {
      const Carry& c = carries[i];
      if (y < c.to.row || y >= c.to.row + th) continue;
      const uint32_t r = static_cast<uint32_t>(y - c.to.row);
      const int64_t sourceRow = std::min<int64_t>((c.oldY + r * stepY) >> 16, h - 1);
      const uint8_t* source = eye.shown + sourceRow * w * Bpp;
      uint8_t* to = eye.mosaic + (y * w + c.to.column) * Bpp;
      for (int64_t x = 0; x < tw; ++x) {
        const int64_t column = std::min<int64_t>((c.oldX + static_cast<uint32_t>(x) * stepX) >> 16, w - 1);
        std::memcpy(to + x * Bpp, source + column * Bpp, Bpp);
      }
    }
  });
  platform::parallelCopy(eye.shown, eye.mosaic, static_cast<std::size_t>(platform::byteCount(w, h, Bpp)));
}

}  // namespace

int32_t tileCount(float v, int32_t side) {
  const auto count = static_cast<int32_t>(14.0 * static_cast<double>(v) + 2.0);
  return std::max(2, std::min(count, side));
}

int32_t feedWeight(float v) { return static_cast<int32_t>(256.0 * static_cast<double>(v)); }

bool flipOn(float v) { return static_cast<int32_t>(static_cast<double>(v) + 0.5) != 0; }

Grid gridOf(int32_t countX, int32_t countY, int32_t width, int32_t height) {
  return {countX, countY, fullSide(width) / static_cast<uint32_t>(countX),
          fullSide(height) / static_cast<uint32_t>(countY)};
}

Slot gridSlot(int32_t n, const FrameShape& f, const Grid& g) {
  const int32_t k = n % g.countX, j = n / g.countX;
  const uint32_t x = fullSide(f.width) - static_cast<uint32_t>(g.countX - k) * g.tileW;
  const uint32_t y = static_cast<uint32_t>(f.bottomUp ? g.countY - 1 - j : j) * g.tileH;
  return slotAt(x, y, f, g);
}

int32_t advanceMoves(const FrameShape& f, const Grid& g, bool flipH, bool flipV, Move* moves) {
  const int32_t count = g.countX * g.countY - 1;
  for (int32_t i = 0; i < count; ++i) {
    // The move from the first slot of a screen row to the last of the row
    // above turns the tile upside down, and mirrors it only for even counts,
    // so that neighbouring columns always show mirror images.
    const bool changesRow = (i + 1) % g.countX == 0;
    moves[i] = {gridSlot(i, f, g), gridSlot(i + 1, f, g), flipH && !(changesRow && g.countX % 2 == 1),
                flipV && changesRow};
  }
  return count;
}

void relayout(const EyeImages& eye, const FrameShape& f, const Grid& from, const Grid& to) {
  if (f.bytesPerPixel == 4) return relayoutEye<4>(eye, f, from, to);
  if (f.bytesPerPixel == 3) relayoutEye<3>(eye, f, from, to);
}

void advance(const EyeImages& eye, const FrameShape& f, const Grid& g, int32_t feed, bool flipH, bool flipV) {
  Move moves[kMaxMoves];
  const int32_t count = advanceMoves(f, g, flipH, flipV, moves);
  if (f.bytesPerPixel == 4) return advanceEye<4>(eye, f, g, feed, moves, count);
  if (f.bytesPerPixel == 3) advanceEye<3>(eye, f, g, feed, moves, count);
}

}  // namespace filmtiles
