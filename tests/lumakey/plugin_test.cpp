// Qov3DGlowPull1 as a host sees it: loaded with dlopen and driven through
// plugMain alone. Where a frame's bytes are checked, the oracle is the effect
// run in-process on the same frames.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/lumakey/frame.h"
#include "tests/host/plugin_host.h"
#include "tests/lumakey/support.h"
#include "tests/support/identity.h"
#include "tests/support/session.h"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace lumakey::testing {
namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DGlowPull1.so";

const testsupport::ExpectedIdentity kIdentity{
    .name = "Qov3DGlowPull1",
    .uniqueId = "wup1",
    .minorVersion = 934,
    .description = "Anaglyph effect: stereo-3D displacement derrived from brightness of input data",
    .aboutStart = "Qov3DGlowPull1 - Version 3.x - ",
    .rows = {{"Source Value", 0.3f},  {"Source Range", 0.3f},   {"Max Zoom", 0.5f},       {"Rotation", 0.0f},
             {"Displacement", 1.0f},  {"Depth Zoom", 1.0f},     {"3D Input Type", 0.0f},  {"3D Output Type", 0.0f},
             {"CtrX Left Eye", 0.3f}, {"CtrX Right Eye", 0.7f}, {"Switch Eyes In", 0.0f}, {"Switch Eyes Out", 0.0f}},
    .capabilities = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

TEST(GlowPull1Plugin, IdentityParametersAndDefaults) { testsupport::expectIdentity(Plugin(kPath), kIdentity); }

// One instance at one frame size.
struct Session : testsupport::Session {
  Session(int width, int height, int bytes) : testsupport::Session(kPath, width, height, bytes) {}
};

using testsupport::noise;

// The plug-in's frames against the effect in process on the same input: a
// Frames output shows eye 1, and eye 2 once "Switch Eyes Out" is above 0.5
// (0.5 itself swaps nothing).
TEST(GlowPull1Plugin, FramesMatchTheEffectInProcess) {
  struct Step {
    Changes changes;
    int eye;
  };
  const std::vector<Step> steps = {
      {{}, 1},
      {{{"Switch Eyes Out", 0.5f}, {"Rotation", 0.4f}}, 1},
      {{{"Switch Eyes Out", 0.51f}, {"Displacement", 0.7f}}, 2},
      {{{"Depth Zoom", 0.0f}, {"Source Range", 1.0f}}, 2},
  };
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    constexpr int W = 45, H = 26;
    Session session(W, H, bpp);
    State state(W, H, bpp);
    ASSERT_TRUE(state.ok());
    testsupport::GuardedImage eye1(W, H, bpp), eye2(W, H, bpp);
    Values v = defaults();
    for (std::size_t f = 0; f < steps.size(); ++f) {
      session.set(steps[f].changes);
      v = with(steps[f].changes, v);
      const Frame in = noise(session.bytes(), int(f));
      runEffect(state.get(), v, {{in.data(), in.data()}, {eye1.data(), eye2.data()}}, W, H);
      EXPECT_EQ(session.process(in), (steps[f].eye == 1 ? eye1 : eye2).bytes()) << "step " << f;
    }
  }
}

// The same frames with one thread and with eight.
TEST(GlowPull1Plugin, OneAndEightThreadsGiveTheSameBytes) {
  const std::vector<Changes> steps = {
      {}, {{"Rotation", 0.8f}, {"Displacement", 0.5f}}, {{"Max Zoom", 1.0f}, {"Source Range", 1.0f}}};
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    testsupport::expectSameBytesAtOneAndEightThreads([&] {
      Session session(160, 120, bpp);
      return testsupport::runSteps(session, steps);
    });
  }
}

// Tiny and lopsided frames through both wrappers, with guard bytes around
// the host's frames; the sanitizer build checks every access.
TEST(GlowPull1Plugin, AwkwardSizesRunClean) {
  testsupport::expectCleanRuns(kPath, {{1, 1}, {2, 3}, {15, 7}, {4097, 5}},
                               {
                                   {},
                                   {{"Rotation", 0.6f}, {"Max Zoom", 1.0f}, {"Source Range", 1.0f}, {"Depth Zoom", 0.0f}},
                                   {{"Displacement", 0.5f}, {"CtrX Left Eye", 0.0f}, {"CtrX Right Eye", 1.0f}},
                               });
}

}  // namespace
}  // namespace lumakey::testing
