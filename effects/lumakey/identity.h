/*
 * Declares the luma-key deliverable's identity and its twelve parameters: six effect rows, then
 * the shell's stereo rows, with eye centres defaulting to 0.3 and 0.7 and no FX Amount row.
 */
#pragma once
#include <array>

#include "effects/lumakey/keyed.h"
#include "shell/identity.h"

namespace lumakey {

// parameterCount must equal the twelve rows that kGlowPullParameters builds.
inline constexpr shell::Identity kGlowPull1Identity{
    .uniqueId = shell::fourCC("wup1"),
    .name = "Qov3DGlowPull1",
    .minorVersion = 934,
    .description = "Anaglyph effect: stereo-3D displacement derrived from brightness of input data",
    .about = "Qov3DGlowPull1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 12,
};
static_assert(shell::validIdentity(kGlowPull1Identity));

inline constexpr shell::StereoDefaults kGlowPullStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

// No "FX Amount": "Displacement" mixes the keyed zoom over the input.
inline constexpr auto kGlowPullParameters = shell::closeWithStereoRows<kGlowPullStereoDefaults>(
    std::array<shell::ParamDef, 6>{{{0.3f, "Source Value"},
                                    {0.3f, "Source Range"},
                                    {0.5f, "Max Zoom"},
                                    {0.0f, "Rotation"},
                                    {1.0f, "Displacement"},
                                    {1.0f, "Depth Zoom"}}});
// The six effect rows plus the rows closeWithStereoRows adds must come to param::kCount.
static_assert(kGlowPullParameters.size() == param::kCount);
static_assert(shell::stereoIndices(param::kCount).ctrXLeftEye == param::kCtrXLeftEye &&
              shell::stereoIndices(param::kCount).ctrXRightEye == param::kCtrXRightEye);

}  // namespace lumakey
