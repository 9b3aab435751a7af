/*
 * Runs one sine-wave frame as separate whole-frame passes: frameSettings turns the parameter
 * values into WaveSettings, buildWarpMaps fills one source-position map per eye, remapWithFeed
 * resamples each input eye through its map and feeds it into that eye's feedback image, writing a
 * work image, and the work image is then composited back into the feedback image and mixed with
 * the input into the output. The only state kept between frames is the instance's wave phase and
 * its two feedback images. Rows are spread over threads by platform::parallelFor.
 */
#include "tests/sinewarp/straight.h"

#include <vector>

#include "platform/blend.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"

namespace sinewarp {
namespace {

// One map row for both eyes. The phase u advances by columnStep per column, and the waved column
// and row are wrapped into the frame. The eyes share the y part and differ only in their centre.
template <Variant V>
void buildMapRow(const WaveSettings& s, const SinCosEntry* table, int32_t y, WarpPoint* row1, WarpPoint* row2) {
  const int32_t w = s.width, h = s.height, halfW = w >> 1, halfH = h >> 1;
  // The row's own depth term. It is zero on row H/2 and grows with the distance from it.
  const float yr = static_cast<float>(y - halfH) * s.zd;
  const float yr2 = yr * yr;
  const int32_t amplitude = rowAmplitude(s, table, y);
  uint32_t u = rowStartPhase(s, y);
  for (int32_t x = 0; x < w; ++x) {
    const int32_t q = table[u].sinValue;
    // The sum is widened to 64 bits before wrapping, so a large wave offset cannot overflow.
    const int32_t sx = wrapInto(int64_t{x} + waveOffset(q, s.amplitudeX), w);
    const int32_t sy = wrapInto(int64_t{y} + waveOffset(q, amplitude), h);
    const float xs = static_cast<float>(sx - halfW) * s.zs;
    const float ys = static_cast<float>(sy - halfH) * s.zs;
    const float my = mapY<V>(sy, ys, yr, yr2, s.zf);
    row1[x] = {mapX<V>(x, xs, s.centre1, s.zf), my};
    row2[x] = {mapX<V>(x, xs, s.centre2, s.zf), my};
    // Masking keeps the phase inside the sine table.
    u = (u + static_cast<uint32_t>(s.columnStep)) & kPhaseMask;
  }
}

// Selects what happens to byte 3. None is used for 3-byte pixels.
enum class AlphaRule { None, Copied, Fed, Opaque };

// Each output pixel feeds the source pixel found through the map into the feedback pixel at its
// own position. Bytes 0, 1 and 2 take the blue, green and red feeds.
template <int Bpp, AlphaRule Alpha>
void remapEyeRow(int64_t y, int32_t width, int32_t height, Feeds f, const RemapEye& eye) {
  const int64_t first = y * width;
  for (int64_t i = first; i < first + width; ++i) {
    const WarpPoint p = eye.map[i];
    // sourceRow and sourceColumn clamp into the frame. The column first loses half the width, so
    // at 1920 wide a map x of 961 reads column 1.
    const int64_t r = sourceRow(p.y, height);
    const int64_t c = sourceColumn(p.x, width);
    const uint8_t* s = eye.source + (r * width + c) * Bpp;
    const uint8_t* q = eye.previous + i * Bpp;
    uint8_t* d = eye.destination + i * Bpp;
    d[0] = platform::blend256(q[0], s[0], f.blue);
    d[1] = platform::blend256(q[1], s[1], f.green);
    d[2] = platform::blend256(q[2], s[2], f.red);
    if constexpr (Alpha == AlphaRule::Copied) d[3] = s[3];
    if constexpr (Alpha == AlphaRule::Fed) d[3] = platform::blend256(q[3], s[3], f.alpha);
    if constexpr (Alpha == AlphaRule::Opaque) d[3] = 255;
  }
}

template <int Bpp, AlphaRule Alpha>
void remapRows(int32_t width, int32_t height, Feeds feeds, const RemapEye& eye1, const RemapEye& eye2) {
  // Each row index covers that row of both eyes. The third argument estimates the bytes touched
  // per row.
  platform::parallelFor(0, height, int64_t{width} * 6 * Bpp, [&](int64_t y) {
    remapEyeRow<Bpp, Alpha>(y, width, height, feeds, eye1);
    remapEyeRow<Bpp, Alpha>(y, width, height, feeds, eye2);
  });
}

}  // namespace

void buildWarpMaps(const WaveSettings& s, const SinCosEntry* table, WarpPoint* mapEye1, WarpPoint* mapEye2) {
  // An empty frame leaves the maps untouched.
  if (s.width <= 0 || s.height <= 0) return;
  // Turns the runtime variant into a template constant, so each row is built without branching on
  // the variant.
  withVariant(s.variant, [&](auto variant) {
    constexpr Variant V = decltype(variant)::value;
    const int64_t w = s.width;
    platform::parallelFor(0, s.height, w * 256, [&](int64_t y) {
      buildMapRow<V>(s, table, static_cast<int32_t>(y), mapEye1 + y * w, mapEye2 + y * w);
    });
  });
}

void remapWithFeed(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t alphaMode, Feeds feeds,
                   const RemapEye& eye1, const RemapEye& eye2) {
  if (width <= 0 || height <= 0) return;
  // Three-byte pixels have no alpha. Any other size except 4 writes nothing.
  if (bytesPerPixel == 3) return remapRows<3, AlphaRule::None>(width, height, feeds, eye1, eye2);
  if (bytesPerPixel != 4) return;
  if (alphaMode == 0) return remapRows<4, AlphaRule::Copied>(width, height, feeds, eye1, eye2);
  if (alphaMode == 1) return remapRows<4, AlphaRule::Fed>(width, height, feeds, eye1, eye2);
  remapRows<4, AlphaRule::Opaque>(width, height, feeds, eye1, eye2);
}

void runEffectStraight(SineWarpState& state, ParameterValues values, int32_t bytesPerPixel,
                       const shell::Eyes& eyes) {
  const int32_t w = state.width, h = state.height;
  // Also advances the instance's wave phase for the next frame.
  const WaveSettings s = frameSettings(state.variant, values, w, h, bytesPerPixel, state.wavePhase);
  const std::size_t pixels = std::size_t(w) * std::size_t(h);
  // Maps and work images are made fresh on each call, so only the feedback images carry anything
  // from frame to frame.
  std::vector<WarpPoint> map1(pixels), map2(pixels);
  std::vector<uint8_t> work1(pixels * std::size_t(bytesPerPixel)), work2(work1.size());
  buildWarpMaps(s, state.sinCosTable, map1.data(), map2.data());
  remapWithFeed(w, h, bytesPerPixel, s.alphaMode, s.feeds, {eyes.input[0], state.feedbackEye1.get(), work1.data(), map1.data()},
                {eyes.input[1], state.feedbackEye2.get(), work2.data(), map2.data()});
  // The feedback image is also the second source: the copy of the work image
  // replaces it first, so the work image is composited with itself.
  shell::compositeFrames(state.feedbackEye1.get(), work1.data(), state.feedbackEye1.get(), w, h, bytesPerPixel,
                         s.feedbackAmount, platform::AlphaType::ATop);
  shell::compositeFrames(state.feedbackEye2.get(), work2.data(), state.feedbackEye2.get(), w, h, bytesPerPixel,
                         s.feedbackAmount, platform::AlphaType::ATop);
  // Each output eye is the input blended toward the updated feedback image by mixAmount.
  shell::mixFxAmount(eyes.output[0], eyes.input[0], state.feedbackEye1.get(), w, h, bytesPerPixel, s.mixAmount);
  shell::mixFxAmount(eyes.output[1], eyes.input[1], state.feedbackEye2.get(), w, h, bytesPerPixel, s.mixAmount);
}

}  // namespace sinewarp
