#pragma once
// Qov3DScratch2 and Qov3DScratch1: the time-scratch effect bound to the
// shell, each deliverable with its variation.

#include "effects/timescratch/identity.h"
#include "effects/timescratch/state.h"
#include "shell/deliverable.h"

namespace timescratch {

// The effect on both eyes.
template <class V>
int frameHook(const shell::FrameContext& frame);

// The effect reads only the input eyes and writes every output byte: the
// conversion steps may lend it the records' buffers.
template <class V>
inline constexpr shell::EffectHooks kHooks{.frame = frameHook<V>,
                                           .setupBeforeSlots = setupHistory,
                                           .setupAfterReady = setupControls<V>,
                                           .teardown = shell::destroyEffectState<ScratchState>,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kScratch2{kScratch2Identity, kScratch2Parameters, kHooks<Variation2>};
inline constexpr shell::Deliverable kScratch1{kScratch1Identity, kScratch1Parameters, kHooks<Variation1>};
static_assert(shell::validDeliverable(kScratch2) && shell::validDeliverable(kScratch1));

}  // namespace timescratch
