// A deliverable built from the shell with a trivial effect that leaves every
// frame as it comes. For tests only; never installed or shipped.

#include <array>

#include "shell/entry.h"

namespace {

constexpr shell::Identity kIdentity{
    .uniqueId = shell::fourCC("QTst"),
    .name = "Qov3DTestShell",
    .minorVersion = 1,
    .description = "Shell test deliverable",
    .about = "Qov3DTestShell - Version 3.x - for tests only",
    .parameterCount = 9,
};

constexpr shell::StereoDefaults kStereo{
    .hasFxAmount = true, .outputType = 0.03f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

constexpr auto kParameters = shell::closeWithStereoRows<kStereo>(
    std::array<shell::ParamDef, 2>{{{0.2f, "Test Level"}, {0.75f, "Test Mode"}}});

int leaveFrame(shell::PlugObj&) { return 0; }

constexpr shell::Deliverable kDeliverable{kIdentity, kParameters, {.processFrameMulti = leaveFrame}};
static_assert(shell::validDeliverable(kDeliverable));

}  // namespace

QOV_EXPORT shell::Word plugMain(uint32_t functionCode, shell::Word input, void* instance) {
  return shell::dispatch(kDeliverable, functionCode, input, instance);
}
