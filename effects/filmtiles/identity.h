/*
 * Declares the film strip's identity and its parameter table, with compile-time checks that tie
 * them to the index constants of film.h. The table's twelve effect rows are closed with stereo
 * rows built from the stereo defaults. The asserts require the result to hold kCount entries, with
 * the eye-centre rows at the indices that namespace param names.
 */
#pragma once
#include <array>

#include "effects/filmtiles/film.h"
#include "shell/identity.h"

namespace filmtiles {

inline constexpr shell::Identity kSprocket1Identity{
    .uniqueId = shell::fourCC("wup7"),
    .name = "Qov3DSprocket1",
    .minorVersion = 979,
    .description = "Advanced film strip effect (delayed input) with per frame zoom/stretch/offset++, "
                   "does not add 3D but works for 3D In=>Out.",
    .about = "Qov3DSprocket1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 18,
    .capability24Bit = 0,
};
static_assert(shell::validIdentity(kSprocket1Identity));

inline constexpr shell::StereoDefaults kSprocketStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.3f, .ctrXRightEye = 0.7f};

// Row order gives each parameter its index, so a moved row must be matched in namespace param; the
// asserts below check only the total and the eye centres.
inline constexpr auto kSprocketParameters = shell::closeWithStereoRows<kSprocketStereoDefaults>(
    std::array<shell::ParamDef, 12>{{{0.0f, "Feed Blend"},
                                     {0.18f, "Count X"},
                                     {0.18f, "Count Y"},
                                     {0.1f, "Flip H"},
                                     {0.1f, "Flip V"},
                                     {0.5f, "Scale X"},
                                     {0.5f, "Scale Y"},
                                     {0.5f, "Scale Z"},
                                     {0.5f, "Rotation"},
                                     {0.5f, "Offset X"},
                                     {0.5f, "Offset Y"},
                                     {0.01f, "Wobble"}}});
static_assert(kSprocketParameters.size() == param::kCount);
static_assert(shell::stereoIndices(param::kCount).ctrXLeftEye == param::kCtrXLeftEye &&
              shell::stereoIndices(param::kCount).ctrXRightEye == param::kCtrXRightEye);

}  // namespace filmtiles
