/*
 * Defines the plug-in's identity record, its stereo defaults and its 19-row parameter table, which
 * is the twelve effect rows followed by the shell's stereo rows. It also gives named indices into
 * that table. Static asserts tie the table length to the identity's parameterCount and to
 * param::kCount, and check by name that the stereo rows sit at the indices the constants give.
 */
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "shell/identity.h"

namespace morph {

inline constexpr shell::Identity kMorph1Identity{
    .uniqueId = shell::fourCC("WupA"),
    .name = "Qov3DMorph1",
    .minorVersion = 873,
    .description = "Semi-fixed displacement map morphing whole input (Note: not a general fisheye lens)",
    .about = "Qov3DMorph1 - Version 3.x - Copyright (C) 2026 the Qov3D plug-in developers. All rights reserved.",
    .parameterCount = 19,
};
static_assert(shell::validIdentity(kMorph1Identity));

// These are the defaults of the stereo rows. The eye centres become columns in mapGeometry: with a
// width of 1920 the spread is 24, so 0.15 gives 960 + (0.15 - 0.5) x 24 = 951.6.
inline constexpr shell::StereoDefaults kMorphStereoDefaults{
    .hasFxAmount = true, .outputType = 0.0f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

// Parameter rows; the wormhole plug-in shares the table.
namespace param {
// Indices 0 to 11 follow the order of the twelve rows listed below, and 12 to 18 are the stereo
// rows the shell appends.
inline constexpr uint32_t kMapBlend = 0;
inline constexpr uint32_t kTwisterMap = 1;
inline constexpr uint32_t kScaleX = 2;
inline constexpr uint32_t kScaleY = 3;
inline constexpr uint32_t kOffsetX = 4;
inline constexpr uint32_t kOffsetY = 5;
inline constexpr uint32_t kCosXSinX = 6;
inline constexpr uint32_t kSinYSinY = 7;
inline constexpr uint32_t kTransposeX = 8;
inline constexpr uint32_t kTransposeY = 9;
inline constexpr uint32_t kShadeAmount = 10;
inline constexpr uint32_t kAlphaShade = 11;
inline constexpr uint32_t kFxAmount = 12;
inline constexpr uint32_t kInputType = 13;
inline constexpr uint32_t kOutputType = 14;
inline constexpr uint32_t kCtrXLeftEye = 15;
inline constexpr uint32_t kCtrXRightEye = 16;
inline constexpr uint32_t kSwitchEyesIn = 17;
inline constexpr uint32_t kSwitchEyesOut = 18;
inline constexpr uint32_t kCount = 19;
}  // namespace param

// The clamped values of one frame.
using ParameterValues = std::span<const float, param::kCount>;

inline constexpr auto kMorphParameters = shell::closeWithStereoRows<kMorphStereoDefaults>(
    std::array<shell::ParamDef, 12>{{
        {0.2f, "Map Blend"},
        {0.51f, "Twister Map"},
        {0.5f, "Scale X"},
        {0.854f, "Scale Y"},
        {0.5f, "Offset X"},
        {0.5f, "Offset Y"},
        {0.0f, "CosX SinX"},
        {0.0f, "SinY SinY"},
        {0.55f, "Transpose X"},
        {0.55f, "Transpose Y"},
        {0.75f, "Shade Amount"},
        {0.0f, "Alpha Shade"},
    }});
// If the stereo rows change in number, this fails until parameterCount and kCount are updated
// together.
static_assert(kMorphParameters.size() == kMorph1Identity.parameterCount && kMorphParameters.size() == param::kCount);

constexpr bool parameterAt(uint32_t index, std::string_view name) {
  return std::string_view(kMorphParameters[index].name) == name;
}
// Only these five stereo rows are checked by name; the indices of the others follow from their
// position in the table.
static_assert(parameterAt(param::kFxAmount, "FX Amount") && parameterAt(param::kInputType, "3D Input Type") &&
              parameterAt(param::kCtrXLeftEye, "CtrX Left Eye") && parameterAt(param::kCtrXRightEye, "CtrX Right Eye") &&
              parameterAt(param::kSwitchEyesOut, "Switch Eyes Out"));

}  // namespace morph
