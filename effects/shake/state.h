#pragma once
// The camera shake's instance state, kept behind PlugObj::effect, and its
// halves of instance creation.

#include <cstdint>

#include "effects/shake/shake.h"
#include "shell/effect_frames.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace shake {

struct ShakeState {
  // Each eye's output of the previous frame (first: eye 1), W x H pixels of
  // the instance's pixel size; black at creation.
  shell::EffectFrames previousOutput;
  // The warp writes its output here too, and the pair then trades places
  // with previousOutput: no copy of the output eyes after the warp.
  shell::EffectFrames nextOutput;
  MotionChannels channels;
};

// The state behind an instance or a frame.
inline ShakeState& stateOf(auto& owner) { return shell::effectState<ShakeState>(owner); }

// Before the parameter slots: the state with its zeroed previous outputs and
// the pair the next ones are written into.
int setupFrames(shell::PlugObj& obj);
// After fMultiReady: every channel at rest, its interval over.
int setupChannels(shell::PlugObj& obj);

}  // namespace shake
