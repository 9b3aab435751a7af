#include <array>
#include <cmath>

#include "effects/echoloop/echo.h"
#include "effects/echoloop/identity.h"
#include "effects/echoloop/passes.h"
#include "platform/parallel.h"
#include "stereo/steps.h"

namespace echoloop {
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
  const int32_t bpp = frames->inFrames[0]->bytesPerPixel;
  const FrameValues f = frameValues(values, bpp, obj.orientation);
  const std::optional<EchoCase> chosen = chooseCase(bpp, f.modeIndex, f.alphaLevel);
  if (!chosen) return -1;

  EchoLoopState& state = stateOf(obj);
  state.angle = f.angle;
  const float c = std::cos(f.angle), s = std::sin(f.angle);
  const int32_t wobble = nextWobble(state.wobbleState, f.wobbleSetting);

  const int32_t w = obj.frameWidth, h = obj.frameHeight;
  const stereo::MultiFrame& in = *obj.processMultiFrameIn1;
  const stereo::MultiFrame& out = *obj.processMultiFrameOut1;
  uint8_t* const previous[2] = {state.previousOutput.first.get(), state.previousOutput.second.get()};
  const EchoImages eyes[2] = {{previous[0], in.pEye1_FrameData, out.pEye1_FrameData},
                              {previous[1], in.pEye2_FrameData, out.pEye2_FrameData}};
  if (chosen->rule != Rule::None) {
    for (int eye = 1; eye <= 2; ++eye) {
      const EchoSampling sampling =
          echoSampling(eyePlacement(values, eye, w, h, chosen->doubledCentreShift), w, h, c, s, wobble);
      if (chosen->rule == Rule::Blend) {
        blendEcho(eyes[eye - 1], w, h, sampling, f.blendWeight, chosen->alphaThroughRule);
      } else {
        addSubEcho(eyes[eye - 1], w, h, sampling, f.addWeight, f.subWeight, bpp, chosen->alphaThroughRule);
      }
    }
  }
  // The previous outputs always hold the last frame a pass made, so the
  // modes without a pass show them again instead of keeping the output eyes,
  // which may be the host's frame for this call only.
  const auto bytes = static_cast<std::size_t>(platform::byteCount(w, h, bpp));
  if (chosen->rule == Rule::None) {
    platform::parallelCopy(out.pEye1_FrameData, previous[0], bytes);
    platform::parallelCopy(out.pEye2_FrameData, previous[1], bytes);
  } else {
    platform::parallelCopy(previous[0], out.pEye1_FrameData, bytes);
    platform::parallelCopy(previous[1], out.pEye2_FrameData, bytes);
  }
  return stereo::convertEyesToOutput(obj, frames);
}

// Here, after its definition, the routine's address is a constant even where
// the sanitizer keeps null-pointer checks.
static_assert(shell::validDeliverable(kEchoLoop1));

}  // namespace echoloop
