/*
 * Declares the Qov3DBubbles1 identity and its parameter table: fifteen effect parameters with
 * their defaults, closed with stereo rows from kBubblesStereoDefaults. The static asserts tie the
 * table's length and the stereo rows' indices to the param constants the frame code reads values
 * by.
 */
#pragma once
#include <array>

#include "effects/bubbles/params.h"
#include "shell/identity.h"

namespace bubbles {

inline constexpr shell::Identity kBubbles1Identity{
    .uniqueId = shell::fourCC("wv01"),
    .name = "Qov3DBubbles1",
    .minorVersion = 921,
    .description = "Revisit the lens effect of a classic demo production with lens blobs, now also "
                   "with 3D processing!",
    .about = "Qov3DBubbles1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 21,
    .switchEyesOut = shell::EyeSwapTest::BelowHalf,
};
static_assert(shell::validIdentity(kBubbles1Identity));

// lensSettings shifts each eye by (centre - 0.5) x 38 x width / 1920: at 1920 wide, 0.15 gives
// -13.3 pixels and 0.85 gives +13.3.
inline constexpr shell::StereoDefaults kBubblesStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

// Order is the index: the frame code reads Angle Y and Z as kAngleX + 1 and + 2, and Translate as
// kTranslateX + a, so each triple must stay adjacent and in order.
inline constexpr auto kBubbles1Parameters = shell::closeWithStereoRows<kBubblesStereoDefaults>(
    std::array<shell::ParamDef, 15>{{{1.0f, "Draw Switch!"},
                                     {0.37f, "Dot Scale"},
                                     {0.68f, "Lens Strength"},
                                     {0.15f, "Speed"},
                                     {0.5f, "Num Lenses"},
                                     {0.5f, "Angle X"},
                                     {0.5f, "Angle Y"},
                                     {0.5f, "Angle Z"},
                                     {0.5f, "Origin X"},
                                     {0.5f, "Origin Y"},
                                     {0.5f, "Origin Z"},
                                     {0.5f, "Translate X"},
                                     {0.5f, "Translate Y"},
                                     {0.5f, "Translate Z"},
                                     {1.0f, "Process Alpha"}}});
static_assert(kBubbles1Parameters.size() == param::kCount);
// The stereo rows must land where lensSettings reads the eye centres.
static_assert(shell::stereoIndices(param::kCount).ctrXLeftEye == param::kCtrXLeftEye &&
              shell::stereoIndices(param::kCount).ctrXRightEye == param::kCtrXRightEye);

}  // namespace bubbles
