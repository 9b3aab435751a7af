#pragma once
// Qov3DGlowPull1: the luma-key zoom bound to the shell.

#include "effects/lumakey/identity.h"
#include "effects/lumakey/state.h"
#include "shell/deliverable.h"

namespace lumakey {

// The effect on both eyes: keyed and mixed.
int frameHook(const shell::FrameContext& frame);

// The effect only reads the input eyes, and the mix writes every byte of the
// output eyes without reading them, so the conversion steps may lend it the
// records' buffers.
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupBeforeSlots = setupImages,
                                           .setupAfterReady = setupTable,
                                           .teardown = shell::destroyEffectState<LumaKeyState>,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kGlowPull1{kGlowPull1Identity, kGlowPullParameters, kHooks};
static_assert(shell::validDeliverable(kGlowPull1));

}  // namespace lumakey
