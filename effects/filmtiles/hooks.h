#pragma once
// Qov3DSprocket1: the film strip bound to the shell.

#include "effects/filmtiles/identity.h"
#include "effects/filmtiles/state.h"
#include "shell/deliverable.h"

namespace filmtiles {

// The effect on both eyes: the grid's frame.
int frameHook(const shell::FrameContext& frame);

// The effect only reads the input eyes and writes every byte of the output
// eyes at the end, so the conversion steps may lend it the records' buffers.
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupBeforeSlots = setupMosaics,
                                           .setupAfterReady = setupGrid,
                                           .teardown = shell::destroyEffectState<FilmStripState>,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kSprocket1{kSprocket1Identity, kSprocketParameters, kHooks};
static_assert(shell::validDeliverable(kSprocket1));

}  // namespace filmtiles
