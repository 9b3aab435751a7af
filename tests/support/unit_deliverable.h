#pragma once
// A deliverable for in-process tests of the shell and the per-frame steps: no
// effect parameters, the six stereo rows, and hooks the test chooses.

#include <array>
#include <cstring>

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

// An effect that gives each output eye its input eye's bytes.
inline int copyEyes(const shell::FrameContext& frame) {
  const auto bytes = std::size_t(frame.width) * std::size_t(frame.height) * std::size_t(frame.bytesPerPixel);
  for (int e = 0; e < 2; ++e) std::memmove(frame.eyes.output[e], frame.eyes.input[e], bytes);
  return 0;
}

}  // namespace testsupport
