/*
 * Builds the lens-bubble state at creation. It records the frame size, allocates the two warp maps
 * and the two per-row span buffers, fills both maps with the identity, resets the cloud and
 * rotation, and takes the bump table. setupState makes the state, attaches it to the instance,
 * then hands it to createState with the instance's frame size and pixel size.
 */
#include "effects/bubbles/state.h"

#include "effects/bubbles/bump_table.h"
#include "platform/buffer.h"
#include "platform/parallel.h"

namespace bubbles {

int createState(BubblesState& state, int32_t width, int32_t height, int32_t bytesPerPixel) {
  state.width = width;
  state.height = height;
  state.bytesPerPixel = bytesPerPixel;
  state.tableSide = tableSideFor(width, height);
  // One map entry per pixel of the width x height frame.
  const int64_t entries = platform::byteCount(width, height);
  state.warpMapEye1 = platform::allocateZeroed<WarpPoint>(entries);
  state.warpMapEye2 = platform::allocateZeroed<WarpPoint>(entries);
  state.touchedEye1 = platform::allocateZeroed<RowSpan>(height);
  state.touchedEye2 = platform::allocateZeroed<RowSpan>(height);
  if (state.warpMapEye1 == nullptr || state.warpMapEye2 == nullptr || state.touchedEye1 == nullptr ||
      state.touchedEye2 == nullptr) {
    return -1;
  }
  WarpPoint* maps[2] = {state.warpMapEye1.get(), state.warpMapEye2.get()};
  const int64_t w = width;
  // Each task writes one row of both maps, so no two tasks touch the same entry.
  platform::parallelFor(0, height, w * 16, [&](int64_t y) {
    for (WarpPoint* map : maps) {
      // An identity entry points at its own pixel: entry 5 of row 2 holds (5, 2).
      for (int64_t x = 0; x < w; ++x) map[y * w + x] = {static_cast<float>(x), static_cast<float>(y)};
    }
  });
  // A fresh Cloud has bubblesSeeded false, so the first drawing frame seeds it.
  state.cloud = Cloud{};
  state.rotationAngleX = state.rotationAngleY = state.rotationAngleZ = 0.0f;
  state.lensCount = 0;
  state.bumpTable = bumpTable(state.tableSide);
  return state.bumpTable != nullptr ? 0 : -1;
}

int setupState(shell::PlugObj& obj) {
  auto* state = platform::create<BubblesState>();
  if (state == nullptr) return -1;
  // The state is attached before createState runs, so it stays behind obj.effect even when
  // createState answers -1.
  obj.effect = state;
  return createState(*state, obj.frameWidth, obj.frameHeight, shell::bytesPerPixelForBitDepth(obj.bitDepth));
}

}  // namespace bubbles
