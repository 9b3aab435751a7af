#pragma once
// The luma key's instance state, kept behind PlugObj::effect, and its halves
// of instance creation.

#include <cstdint>

#include "effects/lumakey/keyed.h"
#include "platform/buffer.h"
#include "platform/sine_table.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace lumakey {

struct LumaKeyState {
  int32_t bytesPerPixel;
  // Each eye's keyed zoom, W x H pixels of the instance's pixel size. Their
  // outermost rows and columns stay as creation left them: black.
  platform::Buffer<uint8_t> zoomEye1;
  platform::Buffer<uint8_t> zoomEye2;
  const platform::SinCosEntry* sinCosTable;  // the library's
};

// The state behind an instance or a frame.
inline LumaKeyState& stateOf(auto& owner) { return shell::effectState<LumaKeyState>(owner); }

// Before the parameter slots: the state with its zeroed zoom images.
int setupImages(shell::PlugObj& obj);
// After fMultiReady: the sine and cosine table.
int setupTable(shell::PlugObj& obj);

}  // namespace lumakey
