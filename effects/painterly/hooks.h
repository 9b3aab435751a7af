#pragma once
// Qov3DBrushes1: the painterly particle effect bound to the shell.

#include "effects/painterly/identity.h"
#include "effects/painterly/state.h"
#include "shell/deliverable.h"

namespace painterly {

// The effect on both eyes.
int frameHook(const shell::FrameContext& frame);

// The effect reads its input eyes only and writes every byte of both output
// eyes (the shading) before it reads them (the mix).
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupBeforeSlots = setupImages,
                                           .setupAfterReady = setupTables,
                                           .teardown = shell::destroyEffectState<PainterlyState>,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kBrushes1{kBrushes1Identity, kBrushes1Parameters, kHooks};
static_assert(shell::validDeliverable(kBrushes1));

}  // namespace painterly
