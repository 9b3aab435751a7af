#pragma once
// One painterly frame on both eyes: the cloud's step, the canvases painted,
// the dot pass, the shading into the output eyes, the input pass and the mix
// by "Feedback".

#include <cstdint>

#include "effects/painterly/params.h"
#include "effects/painterly/state.h"
#include "platform/random.h"
#include "shell/frame.h"

namespace painterly {

using platform::RandomDraw;

// What a frame takes from the frame size, the parameters and the mode.
struct FrameQuantities {
  CloudExtent extent;
  float frameScale;  // width / 384
  float dotSize;     // D
  float particleSpeed;
  int32_t particleCount;
  float angle[3];  // ("Angle" - 0.5) x 2 pi
  float eyeCentre[2];
  int32_t feedbackAmount;
};

FrameQuantities frameQuantities(int32_t width, int32_t height, ParameterValues values, const ModeRecord& mode);

// The projection's settings: the quantities, the frame size and the angles'
// single-precision sines and cosines.
PaintSettings paintSettings(int32_t width, int32_t height, const FrameQuantities& q);

// Runs the effect on the state's frame size and pixel size, drawing from
// `draw`: 9240 numbers when it seeds the cloud, then one for the grain.
void runEffect(PainterlyState& state, ParameterValues values, const shell::Eyes& eyes, RandomDraw draw = {});

}  // namespace painterly
