#include "effects/lumakey/frame.h"

#include "effects/lumakey/hooks.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"

namespace lumakey {

void runEffect(LumaKeyState& state, ParameterValues v, const shell::Eyes& eyes, int32_t width, int32_t height) {
  const KeySettings s = keySettings(v);
  const KeyGeometry g = keyGeometry(width, height, v[param::kCtrXLeftEye], v[param::kCtrXRightEye], s.depth);
  const platform::SinCosEntry rotation = state.sinCosTable[s.rotationIndex];
  const int32_t bpp = state.bytesPerPixel;
  const KeyedEye keyed[2] = {keyedEye(eyes.input[0], state.zoomEye1.get(), s, g, 0),
                             keyedEye(eyes.input[1], state.zoomEye2.get(), s, g, 1)};
  // Each eye's zoom row is mixed while it is still in the cache: the mix of a
  // pixel reads only that pixel of the input and of the zoom image.
  const int64_t rowBytes = int64_t{width} * bpp;
  platform::parallelFor(0, height, rowBytes * 8, [&](int64_t y) {
    keyedZoomRotate(keyed, bpp, s, g, rotation, y);
    for (int e = 0; e < 2; ++e) {
      const int64_t at = y * rowBytes;
      shell::doMix(eyes.output[e] + at, eyes.input[e] + at, keyed[e].zoom + at, width, 1, bpp, s.amount);
    }
  });
}

int frameHook(const shell::FrameContext& frame) {
  runEffect(stateOf(frame), frame.valuesOf<param::kCount>(), frame.eyes, frame.width, frame.height);
  return 0;
}

}  // namespace lumakey
