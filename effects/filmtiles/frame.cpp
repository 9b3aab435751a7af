#include <array>

#include "effects/filmtiles/identity.h"
#include "stereo/steps.h"

namespace filmtiles {

int processFrame(shell::PlugObj& obj) {
  if (stereo::convertInputToEyes(obj, obj.fMulti) != 0) return -1;
  // The mosaics hold the instance's pixel size.
  const int32_t bpp = obj.fMulti->inFrames[0]->bytesPerPixel;
  if (bpp != shell::bytesPerPixelForBitDepth(obj.bitDepth)) return -1;

  std::array<float, param::kCount> values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = obj.param(i);
  FilmStripState& state = stateOf(obj);
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  runEffect(state, values, {obj.frameWidth, obj.frameHeight, bpp, obj.orientation == 2},
            {state.mosaics.first.get(), state.shown.first.get(), out.pEye1_FrameData, in.pEye1_FrameData},
            {state.mosaics.second.get(), state.shown.second.get(), out.pEye2_FrameData, in.pEye2_FrameData});
  return stereo::convertEyesToOutput(obj, obj.fMulti);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kSprocket1));

}  // namespace filmtiles
