#pragma once
// One frame of every deliverable, in this order: the frame set checked
// against the instance, the pixel size checked, the parameter values taken
// for the frame, the input record converted into two eyes, the output
// record's eyes lent where the effect may write them, the effect, the two
// eyes combined into the output record, and whatever was lent given back.
// The frame wrappers and function code 16 run it; effects only supply the
// effect.

#include "shell/instance.h"
#include "shell/params.h"
#include "stereo/frames.h"

namespace shell {

// The whole frame on `frames` (the instance's own fMulti, or the set function
// code 16 was handed). Answers 0, or -1 when any step refused or failed; a
// refusal before the effect leaves its state as it was. The records have their
// own eyes back however it returns.
[[nodiscard]] int runFrameSteps(PlugObj& obj, stereo::MultiFrameSet* frames);

// The steps around the effect, for tests of each.

// Stores both layout indices, runs the readiness and frame checks with their
// messages and converts input record 0 into the two eyes of
// processMultiFrameIn1 (for an effect that takes eyes on loan, a Frames copy
// between records of one size lends processMultiFrameIn1 the source's eyes
// and copies them onto themselves). Answers 0 when the effect may run and -1
// when the frame must stop before it (a failed check or a failed input
// conversion after its messages).
[[nodiscard]] int convertInputToEyes(PlugObj& obj, stereo::MultiFrameSet* frames, const ParameterSnapshot& values);

// After convertInputToEyes, for an effect that takes eyes on loan: where the
// output layout (by the stored index) is a Frames copy between records of one
// size, lends processMultiFrameOut1 the two eyes of output record 0, swapped
// by the "Switch Eyes Out" test, so the effect writes them directly. Lends
// nothing otherwise.
void lendOutputEyes(PlugObj& obj, stereo::MultiFrameSet* frames, const ParameterSnapshot& values);

// Combines the two eyes of processMultiFrameOut1 into output record 0 in the
// output layout, swapping the eyes by the deliverable's "Switch Eyes Out"
// test. Answers 0, or -1 when the conversion failed.
[[nodiscard]] int convertEyesToOutput(PlugObj& obj, stereo::MultiFrameSet* frames, const ParameterSnapshot& values);

// Gives processMultiFrameIn1 and processMultiFrameOut1 their own eye buffers
// back after a frame in which the steps lent them others (see
// EffectHooks::eyesOnLoan).
void returnLentEyes(PlugObj& obj);

}  // namespace shell
