#pragma once
// The painterly instance's state, kept behind PlugObj::effect: the per-eye
// images, the brush and sine tables, the noise bytes, the particle cloud and
// the nine painter modes, all made at creation at the announced frame size
// and never resized.

#include <array>
#include <cstdint>

#include "effects/painterly/brush.h"
#include "effects/painterly/cloud.h"
#include "effects/painterly/modes.h"
#include "effects/painterly/paint.h"
#include "platform/buffer.h"
#include "platform/random.h"
#include "platform/sine_table.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace painterly {

using platform::RandomDraw;

struct PainterlyState {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  // Paint images, kept from frame to frame: both luma passes blend into them.
  platform::Buffer<uint8_t> resultEye1;
  platform::Buffer<uint8_t> resultEye2;
  const platform::SinCosEntry* sinCosTable;  // the library's
  const BrushTable* brushTable;              // the library's
  // Rebuilt every frame: dot densities (1 byte per pixel) and canvases (4).
  platform::Buffer<uint8_t> densityMapEye1;
  platform::Buffer<uint8_t> densityMapEye2;
  platform::Buffer<uint8_t> canvasEye1;
  platform::Buffer<uint8_t> canvasEye2;
  // width x height + 10000 random bytes: the grain reads a window of it.
  platform::Buffer<uint8_t> noiseBuffer;
  Cloud cloud;
  ModeTable modeTable;
  const ModeRecord* currentMode;
  // This frame's projected dots, in painting order.
  std::array<Dot, kMaxDots> dots;
  int32_t dotCount;
};

inline constexpr int64_t kNoiseSlack = 10000;

// The state behind an instance or a frame.
inline PainterlyState& stateOf(auto& owner) { return shell::effectState<PainterlyState>(owner); }

// The two halves of creation, each answering 0 or -1. The result images,
// zeroed; then the rest, with "Mode" selecting the current mode. The
// noise bytes are drawn last, once every buffer exists, so a creation that
// fails draws nothing.
int createImages(PainterlyState& state, int32_t width, int32_t height, int32_t bytesPerPixel);
int createTables(PainterlyState& state, float mode, RandomDraw draw);

// currentMode by "Mode".
void selectMode(PainterlyState& state, float mode);

// The set-up hooks: the state with its images before the parameter slots,
// the rest after fMultiReady.
int setupImages(shell::PlugObj& obj);
int setupTables(shell::PlugObj& obj);

}  // namespace painterly
