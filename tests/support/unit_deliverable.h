#pragma once
// A deliverable for in-process tests of the shell and the per-frame steps: no
// effect parameters, the six stereo rows, and hooks the test chooses.

#include <array>

#include "shell/deliverable.h"

namespace testsupport {

inline constexpr shell::Identity kUnitIdentity{.uniqueId = shell::fourCC("QUnt"),
                                               .name = "Qov3DUnitTest",
                                               .minorVersion = 1,
                                               .description = "unit test",
                                               .about = "unit test",
                                               .parameterCount = 6};
inline constexpr shell::StereoDefaults kUnitStereo{
    .hasFxAmount = false, .outputType = 0, .ctrXLeftEye = 0, .ctrXRightEye = 1};
inline constexpr auto kUnitParameters = shell::closeWithStereoRows<kUnitStereo>(std::array<shell::ParamDef, 0>{});
inline constexpr shell::StereoIndices kUnitStereoIndices = shell::stereoIndices(kUnitIdentity.parameterCount);

}  // namespace testsupport
