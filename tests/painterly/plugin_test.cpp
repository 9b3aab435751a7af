// Qov3DBrushes1 as a host sees it: loaded with dlopen and driven through
// plugMain alone. Where a frame's bytes are checked, the oracle is the effect
// run in-process on the same frames with a generator of its own, started as
// the library's starts: the two agree only if the library draws exactly as
// many numbers, in the same order, at creation and in every frame.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/painterly/support.h"
#include "tests/support/identity.h"
#include "tests/support/session.h"

namespace painterly {
namespace {

using testhost::Plugin;
using testing::Changes;
using Frame = std::vector<uint8_t>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DBrushes1.so";

const testsupport::ExpectedIdentity kIdentity{
    .name = "Qov3DBrushes1",
    .uniqueId = "wupb",
    .minorVersion = 951,
    .description = "Painterly style processing of input - different version 2",
    .aboutStart = "Qov3DBrushes1- Version 3.x - ",
    .rows = {{"Dot Scale", 0.91f},     {"Num Particles", 0.17f}, {"Speed", 0.5f},          {"Dot Src Zoom", 0.1f},
             {"Dot Src Val", 0.39f},   {"Dot Src Range", 0.21f}, {"Dot Lum AMode", 0.7f},  {"Dot Displace", 0.1f},
             {"Dot Src Rot", 0.0f},    {"In Src Zoom", 0.1f},    {"In Src Val", 0.39f},    {"In Src Range", 0.21f},
             {"In Lum AMode", 0.7f},   {"In Displace", 0.1f},    {"In Src Rot", 0.0f},     {"In Mul", 0.01f},
             {"In Amount", 0.99f},     {"Angle X", 0.5f},        {"Angle Y", 0.5f},        {"Angle Z", 0.5f},
             {"Alpha Mode", 0.0f},     {"Feedback", 1.0f},       {"Mode", 0.27f},          {"Noise Level", 0.0f},
             {"Noise AMode", 0.7f},    {"3D Input Type", 0.0f},  {"3D Output Type", 0.0f}, {"CtrX Left Eye", 0.0f},
             {"CtrX Right Eye", 1.0f}, {"Switch Eyes In", 0.0f}, {"Switch Eyes Out", 0.0f}},
    // The earlier shell does not offer 24-bit video, though it takes it.
    .capabilities = {0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

TEST(Brushes1Plugin, IdentityParametersAndDefaults) {
  Plugin plugin(kPath);
  testsupport::expectIdentity(plugin, kIdentity);
  EXPECT_EQ(plugin.capability(0xFFFFFFFFu), 0u);
  testsupport::expectRefusals(plugin);
}

// One instance of the plug-in.
struct Session : testsupport::Session {
  Session(int32_t w, int32_t h, int32_t bpp) : testsupport::Session(kPath, w, h, bpp) {}
};

// The effect in-process: a Frames input gives both eyes the host frame.
struct Model {
  testing::Instance instance;
  testing::Eyes eyes;
  Model(int32_t w, int32_t h, int32_t bpp) : instance(w, h, bpp), eyes(w, h, bpp) {}
  void run(const Frame& in, const testing::Values& values) {
    shell::Eyes buffers = eyes.buffers();
    buffers.input[0] = buffers.input[1] = in.data();
    runEffect(instance.state(), values, buffers, instance.draw());
  }
};

Frame inputFrame(int32_t w, int32_t h, int32_t bpp, int frame) {
  testsupport::GuardedImage image(w, h, bpp);
  testing::fillInput(image, 1, frame);
  return image.bytes();
}

// A creation that cannot get its memory and a frame refused in the head draw
// nothing; then frames with the grain on and off, other settings and both
// wrappers match the model frame by frame, at awkward sizes and both depths.
TEST(Brushes1Plugin, FramesMatchTheModelDrawForDraw) {
  struct Step {
    Changes changes;  // kept for the frames after
    bool copy;        // through processFrameCopy
  };
  const Step steps[] = {
      {{{"Noise Level", 0.6f}}, false},
      {{{"Noise Level", 0.0f}}, false},
      {{{"Noise Level", 0.9f}, {"Noise AMode", 1.0f}, {"Feedback", 0.4f}}, true},
      {{{"Mode", 0.0f}, {"Num Particles", 0.5f}, {"Dot Lum AMode", 0.0f}, {"In Src Rot", 0.3f}}, false},
  };
  struct Size {
    int32_t w, h;
  };
  for (Size size : {Size{1, 1}, Size{2, 3}, Size{15, 7}, Size{64, 36}, Size{4097, 5}}) {
    for (int32_t bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp);
      Plugin plugin(kPath);
      const uint32_t depth = bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24;
      EXPECT_EQ(plugin.instantiate(0x7FFFFFFF, 0x10000, depth), nullptr);
      void* inst = plugin.instantiate(uint32_t(size.w), uint32_t(size.h), depth);
      ASSERT_NE(inst, nullptr);
      {
        testhost::StderrCapture capture;
        EXPECT_EQ(plugin.callNumber(shell::kGetInputStatus, 0, inst).u32, shell::kFailure);
        EXPECT_EQ(testhost::parseMessages(capture.finish()),
                  (std::vector<std::pair<std::string, std::string>>{{"Error", "No valid input data present"}}));
      }
      // The model draws W x H + 10000 numbers at creation, 9241 in the first
      // frame and one in each frame after.
      Model model(size.w, size.h, bpp);
      EXPECT_EQ(model.instance.draws(), int64_t{size.w} * size.h + 10000);
      Changes all;
      for (int f = 0; f < int(std::size(steps)); ++f) {
        const int64_t drawn = model.instance.draws();
        for (const auto& [name, value] : steps[f].changes) {
          all.emplace_back(name, value);
          plugin.setParameter(inst, uint32_t(plugin.parameterIndex(name)), value);
        }
        const Frame in = inputFrame(size.w, size.h, bpp, f);
        Frame out = in;
        if (steps[f].copy) {
          out.assign(in.size(), 0x5A);
          EXPECT_EQ(plugin.processFrameCopy(inst, {const_cast<uint8_t*>(in.data())}, out.data()), 0u);
        } else {
          EXPECT_EQ(plugin.processFrame(inst, out.data()), 0u);
        }
        model.run(in, testing::with(all));
        EXPECT_EQ(model.instance.draws() - drawn, f == 0 ? 9241 : 1);
        EXPECT_TRUE(out == model.eyes.out1.bytes()) << "frame " << f;
      }
      EXPECT_EQ(plugin.deInstantiate(inst), 0u);
    }
  }
}

// The host sees eye 1 with the Frames output; "Switch Eyes Out" shows eye 2
// only above one half.
TEST(Brushes1Plugin, SwitchEyesOutSwapsAboveOneHalf) {
  constexpr int32_t W = 40, H = 30;
  for (int32_t bpp : {3, 4}) {
    const Frame in = inputFrame(W, H, bpp, 0);
    Model model(W, H, bpp);
    model.run(in, testing::defaults());
    const Frame eye1 = model.eyes.out1.bytes(), eye2 = model.eyes.out2.bytes();
    ASSERT_NE(eye1, eye2);
    for (auto [value, expected] : {std::pair{0.0f, &eye1}, {0.5f, &eye1}, {0.51f, &eye2}, {1.0f, &eye2}}) {
      Session session(W, H, bpp);
      session.set({{"Switch Eyes Out", value}});
      EXPECT_TRUE(session.process(in) == *expected) << bpp << " bytes, Switch Eyes Out " << value;
    }
  }
}

// A 24-bit frame is painted as a 32-bit one is. With no input copy, per-eye
// keying and the full displacement, the shaded output holds the dots and
// their densities alone, and the colour bytes agree at both depths.
TEST(Brushes1Plugin, TwentyFourBitFramesArePaintedLikeThirtyTwoBitOnes) {
  constexpr int32_t W = 48, H = 32;
  const Changes changes = {{"In Amount", 0.0f}, {"Dot Lum AMode", 0.0f}, {"Dot Displace", 1.0f}, {"Mode", 0.15f}};
  Session deep(W, H, 4), shallow(W, H, 3);
  deep.set(changes);
  shallow.set(changes);
  for (int f = 0; f < 3; ++f) {
    const Frame d = deep.process(inputFrame(W, H, 4, f)), s = shallow.process(inputFrame(W, H, 3, f));
    int lit = 0;
    for (int i = 0; i < W * H; ++i) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(s[std::size_t(i * 3 + k)], d[std::size_t(i * 4 + k)]) << "frame " << f << " pixel " << i;
        lit += s[std::size_t(i * 3 + k)] != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(lit, W * H / 4) << "frame " << f;
  }
}

// Frames just above the size that wakes the team, three of them at both
// depths, with the defaults and then with the grain, a blend by "Feedback"
// and rotations: the same bytes on one thread and on eight.
TEST(Brushes1Plugin, OneAndEightThreadsGiveTheSameBytes) {
  constexpr int32_t W = 160, H = 120;
  for (int32_t bpp : {3, 4}) {
    const auto run = [&](int threads) {
      std::vector<Frame> outputs;
      testsupport::withThreads(threads, [&] {
        Session session(W, H, bpp);
        for (int f = 0; f < 3; ++f) {
          if (f == 1) {
            session.set({{"Noise Level", 0.8f}, {"Feedback", 0.7f}, {"Dot Src Rot", 0.2f}, {"Angle Y", 0.3f},
                         {"Num Particles", 1.0f}});
          }
          outputs.push_back(session.process(inputFrame(W, H, bpp, f)));
        }
      });
      return outputs;
    };
    const std::vector<Frame> one = run(1), eight = run(8);
    for (std::size_t f = 0; f < one.size(); ++f) EXPECT_TRUE(one[f] == eight[f]) << bpp << " bytes, frame " << f;
  }
}

}  // namespace
}  // namespace painterly
