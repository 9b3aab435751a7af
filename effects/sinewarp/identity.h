/*
 * Declares the identities and parameter tables of the three ripple deliverables. Each identity
 * gives a four-character unique id, a name, a minor version, the shared description, an about
 * text, a count of 21 parameters and the BelowHalf eye swap. Each parameter table is 14 effect
 * rows of default and name, which closeWithStereoRows closes using the shared stereo defaults.
 * Static asserts check the identities, the table sizes against param::kCount and the positions of
 * the stereo rows, all at compile time.
 */
#pragma once
#include <array>

#include "effects/sinewarp/warp.h"
#include "shell/identity.h"

namespace sinewarp {

// Used by all three identities, so each reports the same description text.
inline constexpr const char* kRippleDescription = "Input waved with ripple-algorithm - variation 3";

// The sine-wave family swaps the output eyes below one half, so its default swaps.
inline constexpr shell::Identity kRipple1Identity{
    .uniqueId = shell::fourCC("WupD"),
    .name = "Qov3DRipple1",
    .minorVersion = 982,
    .description = kRippleDescription,
    .about = "Qov3DRipple1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
// Differs from Ripple1 only in its unique id, name, minor version and about text.
inline constexpr shell::Identity kRipple2Identity{
    .uniqueId = shell::fourCC("WupE"),
    .name = "Qov3DRipple2",
    .minorVersion = 981,
    .description = kRippleDescription,
    .about = "Qov3DRipple2 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
// Again only the id, name, minor version 979 and about text set Ripple3 apart.
inline constexpr shell::Identity kRipple3Identity{
    .uniqueId = shell::fourCC("WupC"),
    .name = "Qov3DRipple3",
    .minorVersion = 979,
    .description = kRippleDescription,
    .about = "Qov3DRipple3 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
// Evaluated at compile time, so an identity that validIdentity rejects stops the build.
static_assert(shell::validIdentity(kRipple1Identity) && shell::validIdentity(kRipple2Identity) &&
              shell::validIdentity(kRipple3Identity));

// Shared by all three tables; the eye centres 0.15 and 0.85 are mirrored about 0.5, each lying
// 0.35 from the middle.
inline constexpr shell::StereoDefaults kRippleStereoDefaults{
    .hasFxAmount = true, .outputType = 0.03f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

// The effect rows of each table; "FX Amount" and the stereo rows close them.
// Ripple2 and Ripple3 share the names, Ripple1 has its own first five.
inline constexpr auto kRipple1Parameters = shell::closeWithStereoRows<kRippleStereoDefaults>(
    std::array<shell::ParamDef, 14>{{{0.0f, "Sine Start"},
                                     {0.06f, "Sine Step"},
                                     {0.38f, "Sine Strength X"},
                                     {0.67f, "Sine Strength Y"},
                                     {0.7f, "Step Auto"},
                                     {0.67f, "Source Z Mod"},
                                     {0.67f, "Dest Z Mod"},
                                     {0.5f, "Diff Z Mod"},
                                     {0.5f, "Xtra Z Mod"},
                                     {1.0f, "Feed Red"},
                                     {1.0f, "Feed Green"},
                                     {1.0f, "Feed Blue"},
                                     {1.0f, "Feed Alpha"},
                                     {0.0f, "Alpha Mode"}}});
// Only the defaults set this table apart from Ripple3's; closeWithStereoRows appends the closing
// rows after the 14, so the effect rows keep indices 0 to 13.
inline constexpr auto kRipple2Parameters = shell::closeWithStereoRows<kRippleStereoDefaults>(
    std::array<shell::ParamDef, 14>{{{0.06f, "Sine Start Y"},
                                     {0.15f, "Vert Step Y"},
                                     {0.16f, "Horiz Step Y"},
                                     {0.26f, "Step Y Auto"},
                                     {0.99f, "Sine Strength Y"},
                                     {1.0f, "Source Z Mod"},
                                     {0.14f, "Dest Z Mod"},
                                     {0.55f, "Diff Z Mod"},
                                     {0.24f, "Xtra Z Mod"},
                                     {1.0f, "Feed Red"},
                                     {1.0f, "Feed Green"},
                                     {1.0f, "Feed Blue"},
                                     {1.0f, "Feed Alpha"},
                                     {0.0f, "Alpha Mode"}}});
// From Source Z Mod through Alpha Mode these defaults equal Ripple1's; only the first five rows
// differ.
inline constexpr auto kRipple3Parameters = shell::closeWithStereoRows<kRippleStereoDefaults>(
    std::array<shell::ParamDef, 14>{{{0.0f, "Sine Start Y"},
                                     {0.31f, "Vert Step Y"},
                                     {0.54f, "Horiz Step Y"},
                                     {0.7f, "Step Y Auto"},
                                     {0.67f, "Sine Strength Y"},
                                     {0.67f, "Source Z Mod"},
                                     {0.67f, "Dest Z Mod"},
                                     {0.5f, "Diff Z Mod"},
                                     {0.5f, "Xtra Z Mod"},
                                     {1.0f, "Feed Red"},
                                     {1.0f, "Feed Green"},
                                     {1.0f, "Feed Blue"},
                                     {1.0f, "Feed Alpha"},
                                     {0.0f, "Alpha Mode"}}});
// Each closed table must hold exactly param::kCount rows, so adding or removing an effect row
// means changing param::kCount with it.
static_assert(kRipple1Parameters.size() == param::kCount && kRipple2Parameters.size() == param::kCount &&
              kRipple3Parameters.size() == param::kCount);
// Ties the constants that code reads values by to where closeWithStereoRows places FX Amount and
// the two eye centres in a table of kCount rows.
static_assert(shell::stereoIndices(param::kCount).fxAmount == param::kFxAmount &&
              shell::stereoIndices(param::kCount).ctrXLeftEye == param::kCtrXLeftEye &&
              shell::stereoIndices(param::kCount).ctrXRightEye == param::kCtrXRightEye);

}  // namespace sinewarp
