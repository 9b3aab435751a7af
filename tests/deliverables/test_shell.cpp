// Test deliverables built from the shell: a trivial effect that turns each
// colour byte b into b XOR trunc(255 x "Test Level") (so "Test Level" 0 passes
// frames through unchanged), mixed with the unprocessed eye by "FX Amount".
// "Test Mode" at 0.9 or above makes the effect fail, to reach the wrappers'
// failure paths. Built twice: Qov3DTestShell (eyes on loan, "Switch Eyes
// Out" above one half) and, with QOV_TEST_SET_FORM, Qov3DTestSetForm (the
// frame set form of function code 16, eyes never lent, "Switch Eyes Out"
// below one half). For tests only; never shipped.

#include <array>
#include <cstring>

#include "platform/parallel.h"
#include "shell/entry.h"
#include "shell/eye_mix.h"

namespace {

#ifdef QOV_TEST_SET_FORM
constexpr std::string_view kName = "Qov3DTestSetForm";
constexpr shell::EyeSwapTest kSwapOut = shell::EyeSwapTest::BelowHalf;
#else
constexpr std::string_view kName = "Qov3DTestShell";
constexpr shell::EyeSwapTest kSwapOut = shell::EyeSwapTest::AboveHalf;
#endif

constexpr shell::Identity kIdentity{
    .uniqueId = shell::fourCC("QTst"),
    .name = kName,
    .minorVersion = 1,
    .description = "Shell test deliverable",
    .about = "Qov3DTestShell - Version 3.x - for tests only",
    .parameterCount = 9,
    .switchEyesOut = kSwapOut,
};

constexpr shell::StereoDefaults kStereo{
    .hasFxAmount = true, .outputType = 0.03f, .ctrXLeftEye = 0.15f, .ctrXRightEye = 0.85f};

constexpr auto kParameters = shell::closeWithStereoRows<kStereo>(
    std::array<shell::ParamDef, 2>{{{0.2f, "Test Level"}, {0.75f, "Test Mode"}}});
constexpr uint32_t kTestLevel = 0, kTestMode = 1, kFxAmount = 2;

int xorEffect(const shell::FrameContext& frame) {
  const std::span<const float> v = frame.values;
  if (v[kTestMode] >= 0.9f) return -1;
  const int32_t w = frame.width, h = frame.height, bpp = frame.bytesPerPixel;
  const auto key = static_cast<uint8_t>(static_cast<int32_t>(255.0f * v[kTestLevel]));
  const int64_t rowBytes = int64_t{w} * bpp;
  for (int e = 0; e < 2; ++e) {
    const uint8_t* src = frame.eyes.input[e];
    uint8_t* dst = frame.eyes.output[e];
    const uint8_t* effected = src;  // "Test Level" 0 passes the eye through
    if (key != 0) {
      platform::parallelFor(0, h, 2 * rowBytes, [&](int64_t y) {
        for (int64_t i = y * rowBytes; i < (y + 1) * rowBytes; ++i) {
          dst[i] = (bpp == 4 && i % 4 == 3) ? src[i] : static_cast<uint8_t>(src[i] ^ key);
        }
      });
      effected = dst;
    }
    shell::mixFxAmount(dst, src, effected, w, h, bpp, shell::fxAmountWeight(v[kFxAmount]));
  }
  return 0;
}

#ifdef QOV_TEST_SET_FORM
constexpr shell::EffectHooks kHooks{.frame = xorEffect, .takesFrameSet = true};
#else
// The set form copies its eyes, this one borrows them: the frame tests run
// both roads through every layout.
constexpr shell::EffectHooks kHooks{.frame = xorEffect, .eyesOnLoan = true};
#endif

constexpr shell::Deliverable kDeliverable{kIdentity, kParameters, kHooks};
static_assert(shell::validDeliverable(kDeliverable));

}  // namespace

constinit shell::InfoRecords gInfo = shell::infoRecords(kDeliverable.identity);

QOV_EXPORT shell::Word plugMain(uint32_t functionCode, shell::Word input, void* instance) {
  return shell::dispatch(kDeliverable, gInfo, functionCode, input, instance);
}
