#pragma once
// The two conversion steps every effect's per-frame routine runs around its
// effect:
//
//   if (stereo::convertInputToEyes(obj, frames) != 0) return -1;
//   ... effect: read the eyes of obj.processMultiFrameIn1, write the eyes of
//       obj.processMultiFrameOut1 (through shell::mixFxAmount where the
//       deliverable has "FX Amount") ...
//   return stereo::convertEyesToOutput(obj, frames);
//
// `frames` is the instance's own fMulti, or the frame set a frame-set form
// routine was handed.

#include "shell/instance.h"
#include "stereo/frames.h"

namespace stereo {

// Clamps every parameter, stores both layout indices, runs the readiness and
// frame checks with their messages and converts input record 0 into the two
// eyes of processMultiFrameIn1. Answers 0 when the effect may run and -1 when
// the frame must stop before it (a failed check, an input layout index past
// the list, or a failed input conversion after its messages).
[[nodiscard]] int convertInputToEyes(shell::PlugObj& obj, MultiFrameSet* frames);

// Combines the two eyes of processMultiFrameOut1 into output record 0 in the
// output layout, swapping the eyes by the deliverable's "Switch Eyes Out"
// test. Answers 0, or -1 when the output layout index names no layout or the
// conversion failed.
[[nodiscard]] int convertEyesToOutput(shell::PlugObj& obj, MultiFrameSet* frames);

// Gives processMultiFrameIn1 and processMultiFrameOut1 their own eye buffers
// back after a frame in which the steps lent them others (see
// shell::EffectHooks::eyesOnLoan). The frame wrappers and function code 16
// call it when the per-frame routine returns, whatever it answered.
void returnLentEyes(shell::PlugObj& obj);

// trunc(listSize x value) with the product rounded to single precision first.
constexpr int32_t layoutIndex(float value, int32_t listSize) {
  return static_cast<int32_t>(static_cast<float>(listSize) * value);
}

}  // namespace stereo
