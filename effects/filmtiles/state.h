#pragma once
// The film strip's instance state, kept behind PlugObj::effect, and its halves
// of instance creation.

#include <cstdint>

#include "effects/filmtiles/film.h"
#include "shell/effect_frames.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace filmtiles {

struct FilmStripState {
  // Each eye's tile grid (first: eye 1), W x H pixels of the instance's
  // pixel size; black at creation.
  shell::EffectFrames mosaics;
  // Each eye's grid as the last frame showed it, which the next frame moves
  // its tiles from. Kept here rather than read back from the output eyes,
  // so that those may be the host's frame.
  shell::EffectFrames shown;
  float angle;          // the newest tile's last rotation, radians
  int32_t wobbleState;  // the wobble shift the last frame used
  Grid previous;        // the grid the mosaics hold
};

// The state behind an instance or a frame.
inline FilmStripState& stateOf(auto& owner) { return shell::effectState<FilmStripState>(owner); }

// Before the parameter slots: the state with its zeroed mosaics and shown grids.
int setupMosaics(shell::PlugObj& obj);
// After fMultiReady: a 2 by 2 grid recorded, no rotation, no wobble.
int setupGrid(shell::PlugObj& obj);

}  // namespace filmtiles
