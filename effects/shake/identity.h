/*
 * Declares the camera shake's shell identity and parameter table. Compile-time checks confirm that
 * the identity is valid, that the table holds param::kCount rows, and that the stereo rows land at
 * the indices shake.h names. closeWithStereoRows adds six stereo rows, built from
 * kJitterStereoDefaults, to the thirteen listed rows.
 */
#pragma once
#include <array>

#include "effects/shake/shake.h"
#include "shell/identity.h"

namespace shake {

// parameterCount must equal param::kCount, the table size checked below.
inline constexpr shell::Identity kJitter1Identity{
    .uniqueId = shell::fourCC("wup5"),
    .name = "Qov3DJitter1",
    .minorVersion = 952,
    .description = "Camera Shake: Scales and rotates image, making sure what is seen always is "
                   "within the input and no edges are visible. This plugin is for 3D processing.",
    .about = "Qov3DJitter1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 19,
    .parameterType = 0xFFFFFFFFu,
};
static_assert(shell::validIdentity(kJitter1Identity));

// With no FX amount row, the eye centres default to 0.3 and 0.7. At 1920 wide, eyeShift then moves
// the eyes by trunc(96 x -0.2) = -19 and +19 pixels.
inline constexpr shell::StereoDefaults kJitterStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

// The "Eye2" rows are shown and kept like any other, but the "Eye1" rows
// drive both eyes.
inline constexpr auto kJitterParameters = shell::closeWithStereoRows<kJitterStereoDefaults>(
    std::array<shell::ParamDef, 13>{{{0.15f, "Shake Amount"},
                                     {0.2f, "Jump Amount"},
                                     {0.15f, "Time Step"},
                                     {0.3f, "Interval Min"},
                                     {0.75f, "Interval Max"},
                                     {0.3f, "Eye1 Rotation"},
                                     {0.3f, "Eye2 Rotation"},
                                     {0.25f, "Eye1 sideways"},
                                     {0.25f, "Eye2 sideways"},
                                     {0.25f, "Eye1 UpDown"},
                                     {0.25f, "Eye2 UpDown"},
                                     {0.0f, "Feedback Blur"},
                                     {1.0f, "Process Alpha"}}});
// Each row's place must match its param constant: "Eye1 Rotation" is row 5 = kEye1Rotation and
// "Process Alpha" is row 12 = kProcessAlpha.
static_assert(kJitterParameters.size() == param::kCount);
// These are the indices moveOneFrame passes to eyeShift.
static_assert(shell::stereoIndices(param::kCount).ctrXLeftEye == param::kCtrXLeftEye &&
              shell::stereoIndices(param::kCount).ctrXRightEye == param::kCtrXRightEye);

}  // namespace shake
