#pragma once
#include <array>
#include <cstdint>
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

inline constexpr shell::StereoDefaults kMorphStereoDefaults{
    .hasFxAmount = true, .outputType = 0.0f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

// Parameter indices; the wormhole plug-in shares the table.
enum Param : uint32_t {
  kMapBlend = 0,
  kTwisterMap,
  kScaleX,
  kScaleY,
  kOffsetX,
  kOffsetY,
  kCosXSinX,
  kSinYSinY,
  kTransposeX,
  kTransposeY,
  kShadeAmount,
  kAlphaShade,
  kFxAmount,
  kInputType,
  kOutputType,
  kCtrXLeftEye,
  kCtrXRightEye,
  kSwitchEyesIn,
  kSwitchEyesOut,
};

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
static_assert(kMorphParameters.size() == kMorph1Identity.parameterCount);

constexpr bool parameterAt(uint32_t index, std::string_view name) {
  return std::string_view(kMorphParameters[index].name) == name;
}
static_assert(parameterAt(kFxAmount, "FX Amount") && parameterAt(kInputType, "3D Input Type") &&
              parameterAt(kCtrXLeftEye, "CtrX Left Eye") && parameterAt(kCtrXRightEye, "CtrX Right Eye") &&
              parameterAt(kSwitchEyesOut, "Switch Eyes Out"));

}  // namespace morph
