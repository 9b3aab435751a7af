// Qov3DJitter1 as a host sees it: loaded with dlopen and driven through
// plugMain alone. Where a shaken frame's bytes are checked, the oracle is the
// effect run in-process with a generator of its own, started as the
// library's starts: the two agree only if the library draws exactly as many
// numbers, in the same order, in every frame.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/shake/frame.h"
#include "tests/host/plugin_host.h"
#include "tests/shake/support.h"
#include "tests/support/identity.h"
#include "tests/support/session.h"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace shake::testing {
namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DJitter1.so";

const testsupport::ExpectedIdentity kIdentity{
    .name = "Qov3DJitter1",
    .uniqueId = "wup5",
    .minorVersion = 952,
    .description = "Camera Shake: Scales and rotates image, making sure what is seen always is within the input and "
                   "no edges are visible. This plugin is for 3D processing.",
    .aboutStart = "Qov3DJitter1 - Version 3.x - ",
    .rows = {{"Shake Amount", 0.15f},  {"Jump Amount", 0.2f},    {"Time Step", 0.15f},      {"Interval Min", 0.3f},
             {"Interval Max", 0.75f},  {"Eye1 Rotation", 0.3f},  {"Eye2 Rotation", 0.3f},   {"Eye1 sideways", 0.25f},
             {"Eye2 sideways", 0.25f}, {"Eye1 UpDown", 0.25f},   {"Eye2 UpDown", 0.25f},    {"Feedback Blur", 0.0f},
             {"Process Alpha", 1.0f},  {"3D Input Type", 0.0f},  {"3D Output Type", 0.0f},  {"CtrX Left Eye", 0.3f},
             {"CtrX Right Eye", 0.7f}, {"Switch Eyes In", 0.0f}, {"Switch Eyes Out", 0.0f}},
    // This deliverable answers the parameter type as a failure.
    .parameterType = shell::kFailure,
    .capabilities = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

TEST(Jitter1Plugin, IdentityParametersAndDefaults) {
  Plugin plugin(kPath);
  testsupport::expectIdentity(plugin, kIdentity);
  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    void* inst = plugin.instantiate(8, 4, depth);
    ASSERT_NE(inst, nullptr) << depth;
    EXPECT_EQ(plugin.callPointer(shell::kGetInputStatus, nullptr, nullptr).u32, shell::kFailure)
        << "code 16 without an instance";
    EXPECT_EQ(plugin.deInstantiate(inst), 0u);
  }
}

// One instance at one frame size.
struct Session : testsupport::Session {
  Session(int width, int height, int bytes) : testsupport::Session(kPath, width, height, bytes) {}
};

using testsupport::noise;

// Every pixel names its column (bytes 0 and 1) and row (byte 2).
Frame columnsAndRows(int w, int h, int bpp) {
  Frame f(std::size_t(w) * h * bpp);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f[(std::size_t(y) * w + x) * bpp];
      p[0] = uint8_t(x);
      p[1] = uint8_t(x >> 8);
      p[2] = uint8_t(y * 16 + x % 7);
      if (bpp == 4) p[3] = uint8_t(x * 3 + y);
    }
  }
  return f;
}

// Without shake and amplitudes the view is the frame: each eye is its input
// moved by its whole-pixel shift, columns wrapping round. At width 200,
// "CtrX" 0.25 and 0.75 shift by -2 and +2 (eye 1 reads two columns to the
// left); at width 6000, by -75 and +75, where the biased positions pass 32 bits.
TEST(Jitter1Plugin, WithoutShakeEachEyeIsItsInputShifted) {
  const Changes still = {{"Shake Amount", 0.0f}, {"Eye1 Rotation", 0.0f}, {"Eye1 sideways", 0.0f},
                         {"Eye1 UpDown", 0.0f}, {"CtrX Left Eye", 0.25f}, {"CtrX Right Eye", 0.75f}};
  struct Case {
    int w, h, shift;
  };
  for (Case c : {Case{200, 6, 2}, {6000, 2, 75}}) {
    for (int bpp : {3, 4}) {
      for (int eye : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " x " << bpp << ", eye " << eye);
        Session session(c.w, c.h, bpp);
        session.set(still);
        session.set("Switch Eyes Out", eye == 2 ? 1.0f : 0.0f);
        const Frame in = columnsAndRows(c.w, c.h, bpp);
        for (int frame = 0; frame < 3; ++frame) {
          const Frame out = session.process(in);
          const int shift = eye == 1 ? -c.shift : c.shift;
          for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
              const int from = ((x + shift) % c.w + c.w) % c.w;
              for (int k = 0; k < bpp; ++k) {
                ASSERT_EQ(out[(std::size_t(y) * c.w + x) * bpp + k], in[(std::size_t(y) * c.w + from) * bpp + k])
                    << "frame " << frame << " pixel (" << x << ", " << y << ") byte " << k;
              }
            }
          }
        }
      }
    }
  }
}

// The plug-in's frames against the effect in process on the same inputs:
// a Frames output shows eye 1, "Switch Eyes Out" eye 2.
TEST(Jitter1Plugin, FramesMatchTheEffectDrawingFromTheSameGenerator) {
  const std::vector<Changes> steps = {
      {},
      {{"Shake Amount", 1.0f}, {"Feedback Blur", 0.4f}},
      {{"Interval Min", 0.0f}, {"Interval Max", 0.0f}, {"Eye1 UpDown", 1.0f}},
      {{"Process Alpha", 0.0f}, {"Switch Eyes Out", 1.0f}},
      {{"Feedback Blur", 0.0f}, {"Jump Amount", 0.9f}},
  };
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    constexpr int W = 48, H = 27;
    Session session(W, H, bpp);
    State state(W, H, bpp);
    ASSERT_TRUE(state.ok());
    CountingDraws draws;
    testsupport::GuardedImage eye1(W, H, bpp), eye2(W, H, bpp);
    Values v = defaults();
    for (int frame = 0; frame < 30; ++frame) {
      const Changes& changes = steps[std::size_t(frame / 6)];
      if (frame % 6 == 0) {
        session.set(changes);
        v = with(changes, v);
      }
      const Frame in = noise(session.bytes(), frame);
      const Frame out = session.process(in);
      runEffect(state.get(), v, {{in.data(), in.data()}, {eye1.data(), eye2.data()}}, W, H, bpp, RandomDraw(draws));
      const bool second = v[shell::stereoIndices(param::kCount).switchEyesOut] > 0.5f;
      ASSERT_EQ(out, (second ? eye2 : eye1).bytes()) << "frame " << frame;
    }
  }
}

// "Eye2 Rotation", "Eye2 sideways" and "Eye2 UpDown" are kept and shown but
// change no output byte.
TEST(Jitter1Plugin, TheEye2RowsChangeNothing) {
  Session plain(41, 17, 4), moved(41, 17, 4);
  for (Session* s : {&plain, &moved}) s->set({{"Shake Amount", 0.8f}, {"Switch Eyes Out", 1.0f}});
  moved.set({{"Eye2 Rotation", 1.0f}, {"Eye2 sideways", 0.0f}, {"Eye2 UpDown", 0.9f}});
  EXPECT_EQ(moved.plugin.parameter(moved.inst, 6), 1.0f);
  EXPECT_EQ(moved.plugin.parameterDisplay(moved.inst, 10).substr(0, 8), "0.900000");
  for (int frame = 0; frame < 20; ++frame) {
    const Frame in = noise(plain.bytes(), frame);
    EXPECT_EQ(plain.process(in), moved.process(in)) << "frame " << frame;
  }
}

// Code 16 reads only the instance's own frame set: a null word shows its
// message, another word is refused without being read, and neither draws a
// number or moves a channel.
TEST(Jitter1Plugin, ARefusedFrameSetChangesNothing) {
  Session refused(23, 9, 4), fresh(23, 9, 4);
  for (Session* s : {&refused, &fresh}) s->set({{"Shake Amount", 1.0f}, {"Feedback Blur", 0.3f}});
  testsupport::expectRefusedFrameSetsChangeNothing(refused, fresh);
}

// The same frames with one thread and with eight, through every variant.
TEST(Jitter1Plugin, OneAndEightThreadsGiveTheSameBytes) {
  const std::vector<Changes> steps = {
      {},
      {{"Shake Amount", 1.0f}, {"Feedback Blur", 0.5f}},
      {{"Process Alpha", 0.0f}},
      {{"Feedback Blur", 0.0f}},
      {{"Eye1 Rotation", 1.0f}, {"Interval Min", 0.0f}, {"Interval Max", 0.0f}, {"CtrX Left Eye", 0.0f}},
  };
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    testsupport::expectSameBytesAtOneAndEightThreads([&] {
      Session session(160, 120, bpp);
      return testsupport::runSteps(session, steps, 2);
    });
  }
}

// Tiny and lopsided frames through both wrappers, with guard bytes around
// the host's frames; the sanitizer build checks every access.
TEST(Jitter1Plugin, AwkwardSizesRunClean) {
  testsupport::expectCleanRuns(
      kPath, {{1, 1}, {2, 3}, {15, 7}, {4097, 5}},
      {
          {},
          {{"Shake Amount", 1.0f}, {"Eye1 Rotation", 1.0f}, {"Eye1 sideways", 1.0f}, {"Eye1 UpDown", 1.0f}},
          {{"Feedback Blur", 1.0f}, {"CtrX Left Eye", 0.0f}, {"CtrX Right Eye", 1.0f}},
          {{"Process Alpha", 0.0f}, {"Interval Min", 0.0f}, {"Interval Max", 0.0f}},
          {{"Feedback Blur", 0.0f}},
      });
}

}  // namespace
}  // namespace shake::testing
