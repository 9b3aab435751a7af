/*
 * Runs the film strip frame for both eyes in a slow, readable form. When a grid fits, a change of
 * tile counts first re-lays the mosaic from the shown copy. Then every tile moves one slot toward
 * the oldest, with optional mirroring and feed blending, and last the newest slot is resampled
 * from the input. Positions are 16.16 values in uint32_t, and stepping below zero wraps to a large
 * value, which is how the walks detect the end of a row. Each frame ends by copying the mosaic
 * into shown and output, so the next frame reads this result.
 */
#include "tests/filmtiles/plain.h"

#include <algorithm>
#include <cstring>

namespace filmtiles::testing {
namespace {

struct Images {
  const FrameShape& f;
  const EyeImages& eye;
  uint8_t* mosaic(int64_t x, int64_t y) const { return eye.mosaic + (y * f.width + x) * f.bytesPerPixel; }
  const uint8_t* shown(int64_t x, int64_t y) const { return eye.shown + (y * f.width + x) * f.bytesPerPixel; }
  const uint8_t* input(int64_t x, int64_t y) const { return eye.input + (y * f.width + x) * f.bytesPerPixel; }
};

// Rounds a 16.16 tile size up to whole pixels: 12.5 pixels gives 13, so neighbouring slots may
// share a pixel column.
int64_t pixelsOf(uint32_t tile) { return (tile >> 16) + ((tile & 0xFFFF) != 0 ? 1 : 0); }

void relayoutPlain(const Images& im, const Grid& old, const Grid& g) {
  const FrameShape& f = im.f;
  const uint32_t fullW = uint32_t(f.width) << 16, fullH = uint32_t(f.height) << 16;
  const int64_t tw = pixelsOf(g.tileW), th = pixelsOf(g.tileH);
  // Nearest-sample steps per new pixel: an old tile 32 pixels wide laid into new tiles 16 pixels
  // wide steps 2.0 old pixels (2 << 16).
  const uint32_t stepX = old.tileW / (g.tileW >> 16), stepY = old.tileH / (g.tileH >> 16);
  // Both walks start at the newest slot, which is rightmost and on the picture's bottom row (image
  // row 0 for bottom-up frames), and move back toward the oldest.
  uint32_t newX = fullW - g.tileW, newY = f.bottomUp ? 0 : fullH - g.tileH;
  uint32_t oldX = fullW - old.tileW, oldY = f.bottomUp ? 0 : fullH - old.tileH;
  for (int32_t i = 0; i < g.countX * g.countY; ++i) {
    // The clamp keeps a rounded-up tile inside the frame at the right and bottom edges.
    const int64_t dx = std::min<int64_t>(newX >> 16, f.width - tw), dy = std::min<int64_t>(newY >> 16, f.height - th);
    for (int64_t r = 0; r < th; ++r) {
      const int64_t sy = std::min<int64_t>((oldY + uint32_t(r) * stepY) >> 16, f.height - 1);
      for (int64_t c = 0; c < tw; ++c) {
        const int64_t sx = std::min<int64_t>((oldX + uint32_t(c) * stepX) >> 16, f.width - 1);
        std::memcpy(im.mosaic(dx + c, dy + r), im.shown(sx, sy), size_t(f.bytesPerPixel));
      }
    }
    // The old walk stops on its oldest slot, so every new slot past the old count repeats that
    // oldest picture.
    if (i < old.countX * old.countY - 1) {
      oldX -= old.tileW;
      // Stepping left of the first slot wraps the unsigned position above the grid's width, which
      // marks the end of a row.
      if (oldX > uint32_t(old.countX) * old.tileW) {
        oldX = fullW - old.tileW;
        oldY = f.bottomUp ? oldY + old.tileH : oldY - old.tileH;
      }
    }
    newX -= g.tileW;
    if (newX > uint32_t(g.countX) * g.tileW) {
      newY = f.bottomUp ? newY + g.tileH : newY - g.tileH;
      newX = fullW - g.tileW;
    }
  }
  // advancePlain reads shown, so shown must hold the re-laid mosaic first.
  std::memcpy(im.eye.shown, im.eye.mosaic, size_t(f.width) * size_t(f.height) * size_t(f.bytesPerPixel));
}

void advancePlain(const Images& im, const Grid& g, int32_t feed, bool flipH, bool flipV) {
  const FrameShape& f = im.f;
  const uint32_t fullW = uint32_t(f.width) << 16;
  const int64_t tw = pixelsOf(g.tileW), th = pixelsOf(g.tileH);
  const uint32_t x0 = fullW - uint32_t(g.countX) * g.tileW;
  const uint32_t y0 = f.bottomUp ? uint32_t(g.countY - 1) * g.tileH : 0;
  // The destination starts at the oldest slot and the source one slot ahead, so each slot is read
  // before it is overwritten.
  uint32_t dstX = x0, dstY = y0, srcX = x0 + g.tileW, srcY = y0;
  bool leftRight = true, upsideDown = false;
  for (int32_t pass = 0; pass < g.countY; ++pass) {
    leftRight = true;
    // The last pass makes one move fewer, which leaves the newest slot for newestPlain.
    const int32_t moves = pass == g.countY - 1 ? g.countX - 1 : g.countX;
    for (int32_t m = 0; m < moves; ++m) {
      const bool mirrorX = flipH && leftRight, mirrorY = flipV && upsideDown;
      const int64_t dx = std::min<int64_t>(dstX >> 16, f.width - tw), dy = std::min<int64_t>(dstY >> 16, f.height - th);
      const int64_t sx = std::min<int64_t>(srcX >> 16, f.width - tw), sy = std::min<int64_t>(srcY >> 16, f.height - th);
      for (int64_t r = 0; r < th; ++r) {
        for (int64_t c = 0; c < tw; ++c) {
          const int64_t cc = mirrorX ? tw - 1 - c : c, rr = mirrorY ? th - 1 - r : r;
          for (int32_t b = 0; b < f.bytesPerPixel; ++b) {
            const int32_t s = im.shown(sx + c, sy + r)[b], mo = im.mosaic(sx + c, sy + r)[b];
            // A feed of 0 takes the shown byte, and 256 takes the mosaic byte at the source slot.
            im.mosaic(dx + cc, dy + rr)[b] = uint8_t(s + (((mo - s) * feed) >> 8));
          }
        }
      }
      srcX += g.tileW;
      const bool wrapped = srcX > fullW - g.tileW;
      if (wrapped) {
        srcX = x0;
        srcY = f.bottomUp ? srcY - g.tileH : srcY + g.tileH;
      }
      dstX += g.tileW;
      if (dstX > fullW - g.tileW) {
        dstX = x0;
        dstY = f.bottomUp ? dstY - g.tileH : dstY + g.tileH;
      }
      // Under Flip H every move mirrors, except the row-crossing move when countX is odd. Under
      // Flip V only the row-crossing move turns the tile over.
      if (wrapped) {
        if (g.countX % 2 == 1) leftRight = false;
      } else {
        leftRight = true;
      }
      upsideDown = wrapped;
    }
  }
}

// Wraps a coordinate into 0..n-1, so -1 over a width of 1920 gives 1919.
int32_t floorMod(int32_t v, int32_t n) {
  const int32_t r = v % n;
  return r < 0 ? r + n : r;
}

void newestPlain(const Images& im, const Grid& g, const TileMap& map, int32_t feed) {
  const FrameShape& f = im.f;
  const int64_t tw = pixelsOf(g.tileW), th = pixelsOf(g.tileH);
  const int64_t nx = ((uint32_t(f.width) << 16) - g.tileW) >> 16;
  const int64_t ny = f.bottomUp ? 0 : ((uint32_t(f.height) << 16) - g.tileH) >> 16;
  for (int64_t r = 0; r < th; ++r) {
    for (int64_t c = 0; c < tw; ++c) {
      // The sums run in uint32_t so overflow wraps. Casting back to int32_t and shifting floors
      // negative positions before floorMod tiles the input.
      const uint32_t u = uint32_t(map.x0) + uint32_t(r) * uint32_t(map.dxr) + uint32_t(c) * uint32_t(map.dxc);
      const uint32_t v = uint32_t(map.y0) + uint32_t(r) * uint32_t(map.dyr) + uint32_t(c) * uint32_t(map.dyc);
      const int32_t su = floorMod(int32_t(u) >> 16, f.width), sv = floorMod(int32_t(v) >> 16, f.height);
      uint8_t* m = im.mosaic(nx + c, ny + r);
      const uint8_t* in = im.input(su, sv);
      // Only the colour bytes are blended: a feed of 0 copies the input, and 128 over black halves
      // it.
      for (int b = 0; b < 3; ++b) m[b] = uint8_t(in[b] + (((m[b] - in[b]) * feed) >> 8));
      if (f.bytesPerPixel == 4) m[3] = 255;
    }
  }
}

}  // namespace

void runEffectPlain(FilmStripState& state, ParameterValues v, const FrameShape& f, const EyeImages& eye1,
                    const EyeImages& eye2) {
  const Images images[2] = {{f, eye1}, {f, eye2}};
  if (gridFits(f.width, f.height)) {
    const Grid grid = gridOf(tileCount(v[param::kCountX], f.width), tileCount(v[param::kCountY], f.height),
                             f.width, f.height);
    // Compared before state.previous is replaced, because the re-layout needs the old grid.
    if (grid.countX != state.previous.countX || grid.countY != state.previous.countY) {
      for (const Images& im : images) relayoutPlain(im, state.previous, grid);
    }
    state.previous = grid;
    const int32_t feed = feedWeight(v[param::kFeedBlend]);
    for (const Images& im : images) advancePlain(im, grid, feed, flipOn(v[param::kFlipH]), flipOn(v[param::kFlipV]));
    // Called once per frame for both eyes, so the wobble state advances one step per frame.
    const NewestTile tile = newestTile(v, f, grid, state.wobbleState);
    state.angle = tile.angle;
    newestPlain(images[0], grid, tile.eye1, feed);
    newestPlain(images[1], grid, tile.eye2, feed);
  }
  // Also runs when no grid fits, so such frames show the unchanged mosaic.
  for (const EyeImages* eye : {&eye1, &eye2}) {
    const size_t bytes = size_t(f.width) * size_t(f.height) * size_t(f.bytesPerPixel);
    std::memcpy(eye->shown, eye->mosaic, bytes);
    std::memcpy(eye->output, eye->mosaic, bytes);
  }
}

}  // namespace filmtiles::testing
