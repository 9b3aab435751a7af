/*
 * Defines the identities of the two time-scratch deliverables and their parameter tables. Each
 * table lists the effect's own rows, default value and name, and ends with the shared stereo rows.
 * The compile-time checks below tie each table to the row indices in Variation1 and Variation2, so
 * the render reads each control from the row named for it. Adding, moving or renaming a row means
 * changing the table, the variation's constants and these checks together.
 */
#pragma once
#include <array>
#include <string_view>

#include "effects/timescratch/variation.h"
#include "shell/identity.h"

namespace timescratch {

// Both identities share this one description, so both deliverables report the same text.
inline constexpr const char* kScratchDescription =
    "Scratch the video input in time with a history buffer, with some added optional "
    "experimental twists - variation 2";

// Variation 1's identity: its parameterCount of 13 equals Variation1::kCount, seven effect rows
// plus the stereo rows.
inline constexpr shell::Identity kScratch1Identity{
    .uniqueId = shell::fourCC("wupa"),
    .name = "Qov3DScratch1",
    .minorVersion = 995,
    .description = kScratchDescription,
    .about = "Qov3DScratch1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 13,
};
// Variation 2's identity: 17 parameters, equal to Variation2::kCount, eleven effect rows plus the
// same stereo rows.
inline constexpr shell::Identity kScratch2Identity{
    .uniqueId = shell::fourCC("wup9"),
    .name = "Qov3DScratch2",
    .minorVersion = 985,
    .description = kScratchDescription,
    .about = "Qov3DScratch2 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 17,
};
static_assert(shell::validIdentity(kScratch1Identity) && shell::validIdentity(kScratch2Identity));

// Both tables close with rows built from these defaults, so a change here moves the stereo
// defaults of both deliverables at once.
inline constexpr shell::StereoDefaults kScratchStereoDefaults{
    .hasFxAmount = false, .outputType = 0.03f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

// The effect rows of each table; the stereo rows close them.
inline constexpr auto kScratch2Parameters = shell::closeWithStereoRows<kScratchStereoDefaults>(
    std::array<shell::ParamDef, 11>{{{0.75f, "Warp Min"},
                                     {1.0f, "Warp Max"},
                                     {0.13f, "Warp Mddle"},
                                     {0.39f, "Warp Range"},
                                     {0.1f, "Luma Time Warp"},
                                     {0.14f, "Luma Mddle"},
                                     {0.15f, "Luma Range"},
                                     {0.68f, "Luma Min Change"},
                                     {0.92f, "Luma Max Change"},
                                     {1.0f, "Time Smooth"},
                                     {0.41f, "Buffer Smooth"}}});
// Seven rows where variation 2 has eleven: it lacks the middle and range rows, which agrees with
// Variation1::kWindows being false.
inline constexpr auto kScratch1Parameters = shell::closeWithStereoRows<kScratchStereoDefaults>(
    std::array<shell::ParamDef, 7>{{{0.0f, "Time Warp Min"},
                                    {0.06f, "Time Warp Max"},
                                    {0.24f, "Luma Time Warp"},
                                    {0.0f, "Luma Min Change"},
                                    {0.92f, "Luma Max Change"},
                                    {1.0f, "Time Smooth"},
                                    {0.7f, "Buffer Smooth"}}});

// The rows the effect reads are where its variation looks for them.
consteval bool rowIs(const shell::ParamDef& row, std::string_view name) { return std::string_view(row.name) == name; }
// If a table grows or shrinks without its variation's kCount following, the build fails here.
static_assert(kScratch2Parameters.size() == Variation2::kCount && kScratch1Parameters.size() == Variation1::kCount);
// Each row a variation names must carry exactly this text, Mddle spelling included. The eye-centre
// rows at 13 and 14 come from the stereo rows, which start at 11 after the effect rows 0 to 10.
static_assert(rowIs(kScratch2Parameters[Variation2::kWarpMin], "Warp Min") &&
              rowIs(kScratch2Parameters[Variation2::kWarpMax], "Warp Max") &&
              rowIs(kScratch2Parameters[Variation2::kWarpMiddle], "Warp Mddle") &&
              rowIs(kScratch2Parameters[Variation2::kWarpRange], "Warp Range") &&
              rowIs(kScratch2Parameters[Variation2::kLumaTimeWarp], "Luma Time Warp") &&
              rowIs(kScratch2Parameters[Variation2::kLumaMiddle], "Luma Mddle") &&
              rowIs(kScratch2Parameters[Variation2::kLumaRange], "Luma Range") &&
              rowIs(kScratch2Parameters[Variation2::kMinChange], "Luma Min Change") &&
              rowIs(kScratch2Parameters[Variation2::kMaxChange], "Luma Max Change") &&
              rowIs(kScratch2Parameters[Variation2::kTimeSmooth], "Time Smooth") &&
              rowIs(kScratch2Parameters[Variation2::kBufferSmooth], "Buffer Smooth") &&
              rowIs(kScratch2Parameters[Variation2::kCtrXLeftEye], "CtrX Left Eye") &&
              rowIs(kScratch2Parameters[Variation2::kCtrXRightEye], "CtrX Right Eye"));
// The same check for variation 1, whose eye-centre rows sit at 9 and 10, two rows into its stereo
// rows after the effect rows 0 to 6.
static_assert(rowIs(kScratch1Parameters[Variation1::kWarpMin], "Time Warp Min") &&
              rowIs(kScratch1Parameters[Variation1::kWarpMax], "Time Warp Max") &&
              rowIs(kScratch1Parameters[Variation1::kLumaTimeWarp], "Luma Time Warp") &&
              rowIs(kScratch1Parameters[Variation1::kMinChange], "Luma Min Change") &&
              rowIs(kScratch1Parameters[Variation1::kMaxChange], "Luma Max Change") &&
              rowIs(kScratch1Parameters[Variation1::kTimeSmooth], "Time Smooth") &&
              rowIs(kScratch1Parameters[Variation1::kBufferSmooth], "Buffer Smooth") &&
              rowIs(kScratch1Parameters[Variation1::kCtrXLeftEye], "CtrX Left Eye") &&
              rowIs(kScratch1Parameters[Variation1::kCtrXRightEye], "CtrX Right Eye"));


}  // namespace timescratch
