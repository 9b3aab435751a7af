#pragma once
// Qov3DRipple1, Qov3DRipple2 and Qov3DRipple3: the sine-wave effect bound to
// the shell, each deliverable with the set-up of its variant.

#include "effects/sinewarp/identity.h"
#include "effects/sinewarp/state.h"
#include "shell/deliverable.h"

namespace sinewarp {

// The effect on both eyes; the state knows its variant.
int frameHook(const shell::FrameContext& frame);

template <Variant V>
inline constexpr shell::EffectHooks kHooks{.frame = frameHook,
                                           .setupBeforeSlots = setupImages,
                                           .setupAfterReady = setupTables<V>,
                                           .teardown = shell::destroyEffectState<SineWarpState>,
                                           .eyesOnLoan = true};

inline constexpr shell::Deliverable kRipple1{kRipple1Identity, kRipple1Parameters, kHooks<Variant::TwoAxis>};
inline constexpr shell::Deliverable kRipple2{kRipple2Identity, kRipple2Parameters, kHooks<Variant::Diagonal>};
inline constexpr shell::Deliverable kRipple3{kRipple3Identity, kRipple3Parameters, kHooks<Variant::Envelope>};
static_assert(shell::validDeliverable(kRipple1) && shell::validDeliverable(kRipple2) &&
              shell::validDeliverable(kRipple3));

}  // namespace sinewarp
