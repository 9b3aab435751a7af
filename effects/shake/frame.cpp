#include <array>

#include "effects/shake/identity.h"
#include "stereo/steps.h"

namespace shake {
namespace {

// The previous outputs and the eyes are sized by the instance, so the set's
// input record 0 must hold frames of the instance's pixel size and size.
// A set without a readable record 0 goes on to the steps' own checks and
// messages.
bool fitsInstance(const shell::PlugObj& obj, const stereo::MultiFrameSet* frames) {
  if (frames == nullptr || frames->inCount < 1 || frames->inFrames[0] == nullptr) return true;
  const stereo::MultiFrame& in = *frames->inFrames[0];
  if (in.pEye1_FrameData == nullptr) return true;
  const int32_t w = obj.frameWidth, h = obj.frameHeight;
  return in.bytesPerPixel == shell::bytesPerPixelForBitDepth(obj.bitDepth) && in.eye1Width == w &&
         in.eye1Height == h && (in.pEye2_FrameData == nullptr || (in.eye2Width == w && in.eye2Height == h));
}

}  // namespace

int processFrame(shell::PlugObj& obj, stereo::MultiFrameSet* frames) {
  if (!fitsInstance(obj, frames)) return -1;
  if (stereo::convertInputToEyes(obj, frames) != 0) return -1;
  std::array<float, param::kCount> values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = obj.param(i);
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  const ShakeEyes eyes{{in.pEye1_FrameData, in.pEye2_FrameData}, {out.pEye1_FrameData, out.pEye2_FrameData}};
  if (runShake(stateOf(obj), values, eyes, obj.frameWidth, obj.frameHeight, frames->inFrames[0]->bytesPerPixel,
               RandomDraw{}) != 0) {
    return -1;
  }
  return stereo::convertEyesToOutput(obj, frames);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kJitter1));

}  // namespace shake
