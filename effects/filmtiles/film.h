#pragma once
// The film strip's grid: what a frame takes from the parameters, where its
// slots lie, and the three steps on each eye's mosaic: the re-layout when the
// counts change, the advance of every tile by one slot, and the newest tile
// taken from the input.

#include <algorithm>
#include <cstdint>
#include <span>

namespace filmtiles {

namespace param {
inline constexpr uint32_t kFeedBlend = 0;
inline constexpr uint32_t kCountX = 1;
inline constexpr uint32_t kCountY = 2;
inline constexpr uint32_t kFlipH = 3;
inline constexpr uint32_t kFlipV = 4;
inline constexpr uint32_t kScaleX = 5;
inline constexpr uint32_t kScaleY = 6;
inline constexpr uint32_t kScaleZ = 7;  // shown, read by nothing
inline constexpr uint32_t kRotation = 8;
inline constexpr uint32_t kOffsetX = 9;
inline constexpr uint32_t kOffsetY = 10;
inline constexpr uint32_t kWobble = 11;
inline constexpr uint32_t kCtrXLeftEye = 14;
inline constexpr uint32_t kCtrXRightEye = 15;
inline constexpr uint32_t kCount = 18;
}  // namespace param

using ParameterValues = std::span<const float, param::kCount>;

// Tiles across (or down) a side of n pixels: trunc(14 v + 2) in double, 2 to
// 16, but no more than n (and never below 2), so that every tile is at least
// one whole pixel wide.
int32_t tileCount(float v, int32_t side);
// trunc(256 v) in double: the weight of the mosaic's own content, 0 .. 256.
int32_t feedWeight(float v);
// trunc(v + 0.5) in double is not 0: on from 0.5.
bool flipOn(float v);

struct FrameShape {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  bool bottomUp;  // orientation 2: image row 0 at the bottom of the picture
};

// Positions are unsigned 16.16 in 32 bits, which hold sides up to 65535; a
// grid of at least two tiles a side needs two pixels.
constexpr bool gridFits(int32_t width, int32_t height) {
  return width >= 2 && height >= 2 && width <= 65535 && height <= 65535;
}

// Counts and tile sizes (unsigned 16.16) of a grid over the frame.
struct Grid {
  int32_t countX;
  int32_t countY;
  uint32_t tileW;
  uint32_t tileH;
};

// (side x 65536) / count for each axis.
Grid gridOf(int32_t countX, int32_t countY, int32_t width, int32_t height);

// Whole pixels a tile covers: rounded up, so neighbours may share a pixel.
constexpr int64_t tilePixels(uint32_t tile) { return (tile >> 16) + ((tile & 0xFFFF) != 0 ? 1 : 0); }

struct Slot {
  int64_t column;
  int64_t row;
};

// The pixel position of a 16.16 position, the tile kept inside the image.
constexpr Slot slotAt(uint32_t x, uint32_t y, const FrameShape& f, const Grid& g) {
  return {std::min<int64_t>(x >> 16, f.width - tilePixels(g.tileW)),
          std::min<int64_t>(y >> 16, f.height - tilePixels(g.tileH))};
}

// Slot n in reading order on the screen (0 at the top left, the oldest):
// columns flush with the right edge, screen rows from image row 0 (from the
// last grid row for bottom-up frames).
Slot gridSlot(int32_t n, const FrameShape& f, const Grid& g);

// One eye's images: its mosaic, the grid as the previous frame showed it
// (until the frame copies the mosaic into it), the eye's output, written
// only at the end of the frame, and its input.
struct EyeImages {
  uint8_t* mosaic;
  uint8_t* shown;
  uint8_t* output;
  const uint8_t* input;
};

// The pictures of the old grid, read from the shown grid, into the new grid
// of the mosaic, newest first, each scaled to the new tile size; slots past
// the old count repeat the oldest picture. The mosaic is then copied into
// the shown grid.
void relayout(const EyeImages& eye, const FrameShape& f, const Grid& from, const Grid& to);

// One move of the advance: slot n + 1 into slot n, mirrored as the flips say.
struct Move {
  Slot to;
  Slot from;
  bool mirrorX;
  bool mirrorY;
};
inline constexpr int kMaxMoves = 16 * 16 - 1;

// The advance's moves in their order; answers their count, countX x countY - 1.
int32_t advanceMoves(const FrameShape& f, const Grid& g, bool flipH, bool flipV, Move* moves);

// Every tile one slot back towards the oldest; a moved byte is
// s + floor(((m - s) x feed) / 256) of the source byte s of the shown grid
// and m of the mosaic, in the moves' order.
void advance(const EyeImages& eye, const FrameShape& f, const Grid& g, int32_t feed, bool flipH, bool flipV);

// The newest tile's source map in 16.16: pixel (c, r) of the tile reads the
// input at (x0 + r dxr + c dxc, y0 + r dyr + c dyc), 32-bit arithmetic that
// wraps, the integer parts wrapped into the frame by a floor remainder.
struct TileMap {
  int32_t x0;
  int32_t y0;
  int32_t dxc;
  int32_t dyc;
  int32_t dxr;
  int32_t dyr;
};

struct NewestTile {
  float angle;  // radians, 0 .. 2 pi
  TileMap eye1;
  TileMap eye2;
};

// The frame's newest-tile geometry (single precision, the 16.16 values in
// double); moves the wobble on.
NewestTile newestTile(ParameterValues v, const FrameShape& f, const Grid& g, int32_t& wobbleState);

// The newest slot, at the bottom right of the picture, from the input through
// the map: colour bytes I + floor(((M - I) x feed) / 256), alpha 255.
void resampleNewest(const EyeImages& eye, const FrameShape& f, const Grid& g, const TileMap& map, int32_t feed);

}  // namespace filmtiles
