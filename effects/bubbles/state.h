#pragma once
// The lens-bubble instance's state, kept behind PlugObj::effect: the two
// warp maps, the bubbles with their attractors, this frame's lenses and the
// library's bump table, all made at creation at the announced frame size
// and never resized. The resample reads the converted input eyes
// themselves: a copy of them would be read by nothing else, so none is kept.

#include <array>
#include <cstdint>

#include "effects/bubbles/lenses.h"
#include "effects/bubbles/motion.h"
#include "platform/buffer.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace bubbles {

struct BubblesState {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  int32_t tableSide;
  const BumpTable* bumpTable;  // the library's, of tableSide x tableSide cells
  // Per eye, rebuilt from the identity every frame.
  platform::Buffer<WarpPoint> warpMapEye1;
  platform::Buffer<WarpPoint> warpMapEye2;
  // Per eye and row, where the last frame's lenses wrote into the map: the
  // rest of the row still holds the identity, so the next reset and this
  // frame's resample know where the map is plain.
  platform::Buffer<RowSpan> touchedEye1;
  platform::Buffer<RowSpan> touchedEye2;
  Cloud cloud;
  float rotationAngleX;
  float rotationAngleY;
  float rotationAngleZ;
  // This frame's projected bubbles, in bubble order.
  std::array<Lens, kMaxLenses> lenses;
  int32_t lensCount;
};

// The state behind an instance or a frame.
inline BubblesState& stateOf(auto& owner) { return shell::effectState<BubblesState>(owner); }

// Answers 0, or -1 when a buffer or the table cannot be had. The maps come
// first: a creation that cannot have them never builds a table.
int createState(BubblesState& state, int32_t width, int32_t height, int32_t bytesPerPixel);

// The set-up hook: the state after fMultiReady.
int setupState(shell::PlugObj& obj);

}  // namespace bubbles
