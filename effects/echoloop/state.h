#pragma once
// The echo loop's instance state, kept behind PlugObj::effect, and its halves
// of instance creation.

#include <cstdint>

#include "shell/effect_frames.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace echoloop {

struct EchoLoopState {
  // Each eye's output of the previous frame (first: eye 1), W x H pixels of
  // the instance's pixel size; black at creation.
  shell::EffectFrames previousOutput;
  // A pass writes its output here too, and the pair then trades places with
  // previousOutput: no copy of the output eyes after the pass.
  shell::EffectFrames nextOutput;
  float angle;          // the last frame's rotation, radians
  int32_t wobbleState;  // the wobble offset the last frame used
};

// The state behind an instance or a frame.
inline EchoLoopState& stateOf(auto& owner) { return shell::effectState<EchoLoopState>(owner); }

// Before the parameter slots: the state with its zeroed previous outputs
// and the pair the next ones are written into.
int setupFrames(shell::PlugObj& obj);
// After fMultiReady: the angle and the wobble start at 0.
int setupMotion(shell::PlugObj& obj);

}  // namespace echoloop
