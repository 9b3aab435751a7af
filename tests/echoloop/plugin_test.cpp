// Qov3DEchoLoop1 as a host sees it: loaded with dlopen and driven through
// plugMain alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/identity.h"
#include "tests/support/session.h"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DEchoLoop1.so";

const testsupport::ExpectedIdentity kIdentity{
    .name = "Qov3DEchoLoop1",
    .uniqueId = "Wup6",
    .minorVersion = 940,
    .description = "Input feedback effect, makes video vibrate/stream",
    .aboutStart = "Qov3DEchoLoop1 - Version 3.x - ",
    .rows = {{"Blend", 0.15f},          {"Eye1 Scale X", 0.44f},   {"Eye1 Scale Y", 0.44f},
             {"Eye2 Scale X", 0.44f},   {"Eye2 Scale Y", 0.44f},   {"Rotation", 0.5f},
             {"Eye 1 Offset X", 0.5f},  {"Eye 1 Offset Y", 0.5f},  {"Eye 2 Offset X", 0.5f},
             {"Eye 2 Offset Y", 0.5f},  {"Wobble", 0.01f},         {"Add Mul", 0.09f},
             {"Sub Mul", 0.04f},        {"Blend Mode", 0.75f},     {"Process Alpha", 1.0f},
             {"3D Input Type", 0.0f},   {"3D Output Type", 0.0f},  {"CtrX Left Eye", 0.15f},
             {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0.0f},  {"Switch Eyes Out", 0.0f}},
    // 24-bit video is not offered, yet instances for it are made.
    .capabilities = {0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

TEST(EchoLoopPlugin, IdentityParametersAndDefaults) { testsupport::expectIdentity(Plugin(kPath), kIdentity); }

// One instance at one frame size.
struct Session : testsupport::Session {
  Session(int width, int height, int bytes, uint32_t orientation = 1)
      : testsupport::Session(kPath, width, height, bytes, orientation) {}
};

using testsupport::noise;

// At the defaults the add/sub rule pulls the black previous output toward the
// input at the add weight (229 x 38) >> 8 = 33, alpha included on 32-bit
// frames: (I x 33) >> 8 in every byte, wherever the pixel samples.
TEST(EchoLoopPlugin, FirstFrameAtTheDefaultsIsPulledFromBlack) {
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    Session session(37, 11, bpp);
    const Frame in = noise(session.bytes(), 1);
    const Frame out = session.process(in);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], (in[i] * 33) >> 8) << "byte " << i;
  }
}

// A bright dot on black, taken whole into the previous output at "Blend" 1,
// then shown alone at "Blend" 0: it lands where the eye's rectangle (its
// scale times the frame about its centre, turned by the angle) puts it. The
// dot is 2 x 2 pixels: the samples lie up to 1.1 pixels apart, so a single
// pixel may fall between them.
TEST(EchoLoopPlugin, ADotMovesWhereTheGeometryPredicts) {
  constexpr int W = 64, H = 48;
  constexpr int kDotX = 41, kDotY = 17;
  for (uint32_t orientation : {1u, 2u}) {
    for (float rotation : {0.0f, 0.5f, 1.0f}) {
      for (int eye : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", Rotation " << rotation << ", eye "
                                          << eye);
        Session session(W, H, 4, orientation);
        const std::pair<const char*, float> settings[] = {
            {"Blend Mode", 0.0f},   {"Wobble", 0.0f},        {"Rotation", rotation},  {"Eye1 Scale X", 0.3f},
            {"Eye1 Scale Y", 0.7f}, {"Eye2 Scale X", 0.9f},  {"Eye2 Scale Y", 0.2f},  {"CtrX Left Eye", 0.5f},
            {"CtrX Right Eye", 0.5f}, {"Switch Eyes Out", eye == 2 ? 1.0f : 0.0f}, {"Blend", 1.0f}};
        for (const auto& [name, value] : settings) session.set(name, value);
        Frame dot(session.bytes(), 0);
        for (int y : {kDotY, kDotY + 1}) std::fill_n(&dot[(std::size_t(y) * W + kDotX) * 4], 8, uint8_t(255));
        EXPECT_EQ(session.process(dot), dot);  // weight 256 passes the input
        session.set("Blend", 0.0f);
        const Frame out = session.process(Frame(session.bytes(), 0));

        const double sx = ((eye == 1 ? 0.3 : 0.9) - 0.5) * 0.5 + 1, sy = ((eye == 1 ? 0.7 : 0.2) - 0.5) * 0.5 + 1;
        const double r = orientation == 2 ? 1.0 - rotation : rotation;
        const double a = (30 - 60 * r) * std::numbers::pi / 180;
        // Output pixel (c, r) samples centre + turn(a) (sx (c - W/2), sy (r - H/2)), with
        // turn(a) (dx, dy) = (cos a dx + sin a dy, -sin a dx + cos a dy); inverted at the dot's middle.
        const double qx = kDotX + 1.0 - W / 2.0, qy = kDotY + 1.0 - H / 2.0;
        const double dx = std::cos(a) * qx - std::sin(a) * qy, dy = std::sin(a) * qx + std::cos(a) * qy;
        const double px = W / 2.0 + dx / sx, py = H / 2.0 + dy / sy;
        int bright = 0;
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            if (out[(std::size_t(y) * W + x) * 4] == 0) continue;
            ++bright;
            EXPECT_LT(std::hypot(x - px, y - py), 2.0) << "dot at (" << x << ", " << y << "), expected near (" << px
                                                        << ", " << py << ")";
          }
        }
        EXPECT_GE(bright, 2);
      }
    }
  }
}

// "Blend Mode" indices 1 to 5 run no pass: the output repeats the last frame
// a pass made, whatever comes in, and the loop goes on from it afterwards.
TEST(EchoLoopPlugin, ModeIndexThreeRepeatsThePreviousOutput) {
  for (float resume : {0.75f, 0.0f}) {
    SCOPED_TRACE(::testing::Message() << "resumed at Blend Mode " << resume);
    Session frozen(31, 9, 4), plain(31, 9, 4);
    for (Session* s : {&frozen, &plain}) s->set("Rotation", 0.3f);
    Frame last;
    for (int f = 0; f < 3; ++f) {
      last = frozen.process(noise(frozen.bytes(), f));
      EXPECT_EQ(plain.process(noise(frozen.bytes(), f)), last);
    }
    frozen.set("Blend Mode", 0.35f);
    for (int f = 3; f < 6; ++f) EXPECT_EQ(frozen.process(noise(frozen.bytes(), f)), last) << "frame " << f;
    frozen.set("Blend Mode", resume);
    plain.set("Blend Mode", resume);
    EXPECT_EQ(frozen.process(noise(frozen.bytes(), 9)), plain.process(noise(frozen.bytes(), 9)));
  }
}

// Code 16 reads only the instance's own frame set: a null word shows its
// message, another word is refused without being read, and neither moves the
// effect on.
TEST(EchoLoopPlugin, ARefusedFrameSetChangesNothing) {
  Session refused(23, 9, 4), fresh(23, 9, 4);
  for (Session* s : {&refused, &fresh}) {
    s->set("Wobble", 1.0f);
    s->set("Rotation", 0.2f);
  }
  testsupport::expectRefusedFrameSetsChangeNothing(refused, fresh);
}

// The same frames with one thread and with eight, through every case.
TEST(EchoLoopPlugin, OneAndEightThreadsGiveTheSameBytes) {
  const std::vector<testsupport::Changes> steps = {
      {},
      {{"Rotation", 0.8f}, {"Wobble", 0.3f}, {"Eye1 Scale X", 0.0f}, {"Eye2 Scale Y", 1.0f}},
      {{"Blend Mode", 0.0f}, {"Blend", 0.6f}},
      {{"Process Alpha", 0.0f}},
      {{"Blend Mode", 0.4f}},
      {{"Blend Mode", 0.9f}, {"Add Mul", 0.8f}, {"Sub Mul", 0.7f}, {"CtrX Left Eye", 1.0f}},
  };
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    testsupport::expectSameBytesAtOneAndEightThreads([&] {
      Session session(160, 120, bpp);
      return testsupport::runSteps(session, steps);
    });
  }
}

// Tiny and lopsided frames (4097 x 5: the sides more than six times apart,
// so turned positions fall below 0) through both wrappers, with guard bytes
// around the host's frames; the sanitizer build checks every access.
TEST(EchoLoopPlugin, AwkwardSizesRunClean) {
  testsupport::expectCleanRuns(kPath, {{1, 1}, {2, 3}, {15, 7}, {4097, 5}},
                               {
                                   {},
                                   {{"Rotation", 0.0f}, {"Wobble", 1.0f}, {"Eye1 Scale X", 1.0f}, {"Eye1 Scale Y", 0.0f}},
                                   {{"Blend Mode", 0.0f}, {"Rotation", 1.0f}},
                                   {{"Process Alpha", 0.0f}, {"Eye2 Scale X", 0.0f}},
                                   {{"Blend Mode", 0.2f}},
                               });
}

}  // namespace
