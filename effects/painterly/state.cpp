/*
 * Builds a PainterlyState in two steps. createImages records the frame size and zeroes both result
 * images; createTables then zeroes the densities, canvases and noise buffer, builds the mode
 * table, selects the current mode and fills the noise bytes from the given draw. setupImages
 * creates the state and stores it in obj.effect, while setupTables reaches it through stateOf, so
 * setupImages has to run first. Each step answers 0, or -1 when an allocation fails.
 */
#include "effects/painterly/state.h"

#include <limits>

#include "effects/painterly/params.h"
#include "platform/buffer.h"

namespace painterly {

int createImages(PainterlyState& state, int32_t width, int32_t height, int32_t bytesPerPixel) {
  state.width = width;
  state.height = height;
  state.bytesPerPixel = bytesPerPixel;
  const int64_t bytes = platform::byteCount(width, height, bytesPerPixel);
  state.resultEye1 = platform::allocateZeroed<uint8_t>(bytes);
  state.resultEye2 = platform::allocateZeroed<uint8_t>(bytes);
  return state.resultEye1 && state.resultEye2 ? 0 : -1;
}

int createTables(PainterlyState& state, float mode, RandomDraw draw) {
  state.brushTable = &brushTable();
  const int64_t pixels = platform::byteCount(state.width, state.height);
  state.densityMapEye1 = platform::allocateZeroed<uint8_t>(pixels);
  state.densityMapEye2 = platform::allocateZeroed<uint8_t>(pixels);
  state.canvasEye1 = platform::allocateZeroed<uint8_t>(platform::byteCount(pixels, 4));
  state.canvasEye2 = platform::allocateZeroed<uint8_t>(platform::byteCount(pixels, 4));
  // A negative pixel count, or one that would overflow with the slack added, becomes -1, for which
  // the fill loop below runs no times.
  const int64_t noiseBytes =
      pixels >= 0 && pixels <= std::numeric_limits<int64_t>::max() - kNoiseSlack ? pixels + kNoiseSlack : -1;
  state.noiseBuffer = platform::allocateZeroed<uint8_t>(noiseBytes);
  state.cloud = Cloud{};
  makeModes(state.modeTable);
  // The mode and tables are set before the check, so a failed creation still leaves currentMode
  // set.
  selectMode(state, mode);
  state.sinCosTable = platform::sinCosTable();
  state.dotCount = 0;
  if (!state.densityMapEye1 || !state.densityMapEye2 || !state.canvasEye1 || !state.canvasEye2 ||
      !state.noiseBuffer) {
    return -1;
  }
  // In index order on this thread: byte i is the low byte of draw i.
  uint8_t* noise = state.noiseBuffer.get();
  // One draw per byte: a 1920 x 1080 frame takes 2073600 + 10000 = 2083600 draws.
  for (int64_t i = 0; i < noiseBytes; ++i) noise[i] = static_cast<uint8_t>(draw() % 256);
  return 0;
}

void selectMode(PainterlyState& state, float mode) {
  state.currentMode = &state.modeTable[static_cast<std::size_t>(modeIndex(mode))];
}

int setupImages(shell::PlugObj& obj) {
  auto* state = platform::create<PainterlyState>();
  if (state == nullptr) return -1;
  obj.effect = state;
  // The pixel size comes from the instance's bit depth.
  return createImages(*state, obj.frameWidth, obj.frameHeight, shell::bytesPerPixelForBitDepth(obj.bitDepth));
}

int setupTables(shell::PlugObj& obj) { return createTables(stateOf(obj), obj.param(param::kMode), RandomDraw{}); }

}  // namespace painterly
