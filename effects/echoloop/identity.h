/*
 * Declares the echo loop's identity, its stereo defaults and its parameter table for the shell.
 * Static checks tie the table's size and its stereo rows to the parameter indices the settings
 * code reads.
 */
#pragma once
#include <array>

#include "effects/echoloop/echo.h"
#include "shell/identity.h"

namespace echoloop {

// The parameterCount of 21 equals param::kCount: the fifteen rows below plus the six that
// closeWithStereoRows appends, as the size check below confirms.
inline constexpr shell::Identity kEchoLoop1Identity{
    .uniqueId = shell::fourCC("Wup6"),
    .name = "Qov3DEchoLoop1",
    .minorVersion = 940,
    .description = "Input feedback effect, makes video vibrate/stream",
    .about = "Qov3DEchoLoop1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .capability24Bit = 0,
};
static_assert(shell::validIdentity(kEchoLoop1Identity));

// With these CtrX defaults and the 0.001 factor at width 1920, eye 1's centre moves 1.92 x (0.15 -
// 0.5) = -0.672 pixels and eye 2's moves +0.672.
inline constexpr shell::StereoDefaults kEchoLoopStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

// Row order has to match the param indices 0 .. 14. At the defaults, Blend 0.15 gives blendWeight
// trunc(38.4) = 38. Blend Mode 0.75 gives modeIndex 7, so 4-byte frames take the add/sub pass.
// Process Alpha 1.0 gives alphaLevel 255.
inline constexpr auto kEchoLoopParameters = shell::closeWithStereoRows<kEchoLoopStereoDefaults>(
    std::array<shell::ParamDef, 15>{{{0.15f, "Blend"},
                                     {0.44f, "Eye1 Scale X"},
                                     {0.44f, "Eye1 Scale Y"},
                                     {0.44f, "Eye2 Scale X"},
                                     {0.44f, "Eye2 Scale Y"},
                                     {0.5f, "Rotation"},
                                     {0.5f, "Eye 1 Offset X"},
                                     {0.5f, "Eye 1 Offset Y"},
                                     {0.5f, "Eye 2 Offset X"},
                                     {0.5f, "Eye 2 Offset Y"},
                                     {0.01f, "Wobble"},
                                     {0.09f, "Add Mul"},
                                     {0.04f, "Sub Mul"},
                                     {0.75f, "Blend Mode"},
                                     {1.0f, "Process Alpha"}}});
static_assert(kEchoLoopParameters.size() == param::kCount);
// Confirms the shell places the two CtrX rows at indices 17 and 18, where eyePlacement reads them.
static_assert(shell::stereoIndices(param::kCount).ctrXLeftEye == param::kCtrXLeftEye &&
              shell::stereoIndices(param::kCount).ctrXRightEye == param::kCtrXRightEye);

}  // namespace echoloop
