/*
 * Declares the effect's identity record and its parameter list: twenty-five effect rows that the
 * shell closes with its stereo rows. Compile-time checks make a miscounted or misplaced list fail
 * the build instead of misreading values at run time.
 */
#pragma once
#include <array>

#include "effects/painterly/params.h"
#include "shell/identity.h"

namespace painterly {

// Built on the earlier shell: its about text has no blank before the dash, and
// it does not advertise 24-bit video although it processes it.
inline constexpr shell::Identity kBrushes1Identity{
    .uniqueId = shell::fourCC("wupb"),
    .name = "Qov3DBrushes1",
    .minorVersion = 951,
    .description = "Painterly style processing of input - different version 2",
    .about = "Qov3DBrushes1- Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 31,
    .capability24Bit = 0,
};
static_assert(shell::validIdentity(kBrushes1Identity));

// There is no amount row. The left eye's centre row defaults to 0 and the right's to 1, which,
// with lumaGeometry's k of about width / 100, shifts the eyes about width / 200 to either side of
// the centre.
inline constexpr shell::StereoDefaults kBrushesStereoDefaults{
    .hasFxAmount = false, .outputType = 0.0f, .ctrXLeftEye = 0.0f, .ctrXRightEye = 1.0f};

// Each row is a default and a name, in the order of the param indices. Each luma pass's six rows
// stay consecutive, because lumaKeySettings reads them counting from the first.
inline constexpr auto kBrushes1Parameters = shell::closeWithStereoRows<kBrushesStereoDefaults>(
    std::array<shell::ParamDef, 25>{{{0.91f, "Dot Scale"},    {0.17f, "Num Particles"}, {0.5f, "Speed"},
                                     {0.1f, "Dot Src Zoom"},  {0.39f, "Dot Src Val"},   {0.21f, "Dot Src Range"},
                                     {0.7f, "Dot Lum AMode"}, {0.1f, "Dot Displace"},   {0.0f, "Dot Src Rot"},
                                     {0.1f, "In Src Zoom"},   {0.39f, "In Src Val"},    {0.21f, "In Src Range"},
                                     {0.7f, "In Lum AMode"},  {0.1f, "In Displace"},    {0.0f, "In Src Rot"},
                                     {0.01f, "In Mul"},       {0.99f, "In Amount"},     {0.5f, "Angle X"},
                                     {0.5f, "Angle Y"},       {0.5f, "Angle Z"},        {0.0f, "Alpha Mode"},
                                     {1.0f, "Feedback"},      {0.27f, "Mode"},          {0.0f, "Noise Level"},
                                     {0.7f, "Noise AMode"}}});
static_assert(kBrushes1Parameters.size() == param::kCount);
// The stereo centre rows must land on the indices that frameQuantities and lumaGeometry read.
static_assert(shell::stereoIndices(param::kCount).ctrXLeftEye == param::kCtrXLeftEye &&
              shell::stereoIndices(param::kCount).ctrXRightEye == param::kCtrXRightEye);

}  // namespace painterly
