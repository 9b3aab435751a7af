// Qov3DBubbles1 as a host sees it: loaded with dlopen and driven through
// plugMain alone. Where a frame's bytes are checked against the effect, the
// oracle is the effect run in-process on the same frames with a generator of
// its own, started as the library's starts: the two agree only if the
// library draws exactly as many numbers, in the same order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/instance.h"
#include "tests/bubbles/support.h"
#include "tests/host/plugin_host.h"
#include "tests/support/identity.h"

namespace bubbles {
namespace {

using testhost::Plugin;
using testing::Changes;
using Frame = std::vector<uint8_t>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DBubbles1.so";

uint32_t depthOf(int32_t bpp) { return bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24; }

const testsupport::ExpectedIdentity kIdentity{
    .name = "Qov3DBubbles1",
    .uniqueId = "wv01",
    .minorVersion = 921,
    .description = "with lens blobs, now also with 3D processing!",
    .descriptionEndOnly = true,
    .aboutStart = "Qov3DBubbles1 - Version 3.x - ",
    .rows = {{"Draw Switch!", 1.0f},   {"Dot Scale", 0.37f},     {"Lens Strength", 0.68f}, {"Speed", 0.15f},
             {"Num Lenses", 0.5f},     {"Angle X", 0.5f},        {"Angle Y", 0.5f},        {"Angle Z", 0.5f},
             {"Origin X", 0.5f},       {"Origin Y", 0.5f},       {"Origin Z", 0.5f},       {"Translate X", 0.5f},
             {"Translate Y", 0.5f},    {"Translate Z", 0.5f},    {"Process Alpha", 1.0f},  {"3D Input Type", 0.0f},
             {"3D Output Type", 0.0f}, {"CtrX Left Eye", 0.15f}, {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0.0f},
             {"Switch Eyes Out", 0.0f}},
    .capabilities = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

TEST(Bubbles1Plugin, IdentityParametersAndDefaults) {
  Plugin plugin(kPath);
  testsupport::expectIdentity(plugin, kIdentity);
  testsupport::expectRefusals(plugin);
}

// One instance of the plug-in.
struct Session {
  Plugin& plugin;
  void* inst = nullptr;
  Session(Plugin& p, int32_t w, int32_t h, int32_t bpp) : plugin(p) {
    inst = plugin.instantiate(uint32_t(w), uint32_t(h), depthOf(bpp));
    EXPECT_NE(inst, nullptr);
  }
  ~Session() {
    if (inst != nullptr) plugin.deInstantiate(inst);
  }
  void set(const Changes& changes) {
    for (const auto& [name, value] : changes) {
      const int index = plugin.parameterIndex(name);
      ASSERT_GE(index, 0) << name;
      EXPECT_EQ(plugin.setParameter(inst, uint32_t(index), value), 0u);
    }
  }
  Frame process(Frame frame) {
    EXPECT_EQ(plugin.processFrame(inst, frame.data()), 0u);
    return frame;
  }
  Frame processCopy(const Frame& in) {
    Frame out(in.size(), 0x5A);
    EXPECT_EQ(plugin.processFrameCopy(inst, {const_cast<uint8_t*>(in.data())}, out.data()), 0u);
    return out;
  }
  // The instance's own frame set, which the instance header names.
  stereo::MultiFrameSet* frameSet() const { return static_cast<shell::PlugObj*>(inst)->fMulti; }
  uint32_t again(stereo::MultiFrameSet* set) const { return plugin.callPointer(shell::kGetInputStatus, set, inst).u32; }
};

Frame inputFrame(int32_t w, int32_t h, int32_t bpp, int frame) {
  testsupport::GuardedImage image(w, h, bpp);
  testing::fillInput(image, 1, frame);
  return image.bytes();
}

// "Draw Switch!" 0.2 leaves both maps the identity: the frame comes back as
// it went in, alpha too, through both wrappers; at "Process Alpha" 0.5 the
// alpha becomes 255.
TEST(Bubbles1Plugin, DrawSwitchOffGivesTheInputBack) {
  Plugin plugin(kPath);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{15, 7}, std::pair{64, 33}}) {
    for (const int32_t bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h << " x " << bpp);
      Session session(plugin, w, h, bpp);
      session.set({{"Draw Switch!", 0.2f}});
      for (int f = 0; f < 3; ++f) {
        const Frame in = inputFrame(w, h, bpp, f);
        EXPECT_EQ(session.process(in), in) << "frame " << f;
        EXPECT_EQ(session.processCopy(in), in) << "frame " << f;
      }
      if (bpp == 4) {
        session.set({{"Process Alpha", 0.5f}});
        const Frame in = inputFrame(w, h, bpp, 5);
        Frame expected = in;
        for (std::size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
        EXPECT_EQ(session.process(in), expected);
      }
    }
  }
}

// Side by side in and out with halves of different colours, nothing drawn:
// "Switch Eyes Out" below 0.5 swaps the halves, 0.5 and above keeps them.
TEST(Bubbles1Plugin, SideBySideSwitchEyesOutSwapsBelowOneHalf) {
  constexpr int32_t W = 16, H = 6;
  Plugin plugin(kPath);
  for (const int32_t bpp : {3, 4}) {
    // Each half one colour per row, so that any scaling of a half keeps it.
    const auto colour = [](int half, int y, int k) { return uint8_t(40 + half * 120 + y * 9 + k * 3); };
    Frame in(std::size_t(W) * H * bpp);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        for (int k = 0; k < bpp; ++k) in[(std::size_t(y) * W + x) * bpp + k] = colour(x < W / 2 ? 0 : 1, y, k);
      }
    }
    for (const auto& [value, swapped] : {std::pair{0.0f, true}, {0.49f, true}, {0.5f, false}, {1.0f, false}}) {
      SCOPED_TRACE(::testing::Message() << bpp << " bytes, Switch Eyes Out " << value);
      Session session(plugin, W, H, bpp);
      session.set({{"Draw Switch!", 0.2f},
                   {"3D Input Type", 1.5f / 10.0f},
                   {"3D Output Type", 1.5f / 49.0f},
                   {"Switch Eyes Out", value}});
      const Frame out = session.process(in);
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const int half = (x < W / 2 ? 0 : 1) ^ (swapped ? 1 : 0);
          for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(out[(std::size_t(y) * W + x) * bpp + k], colour(half, y, k)) << "(" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

// Code 16 on the instance's own frame set runs the frame once more on what
// the last frame left there, as a second frame would; a set that one of its
// records makes another size, a foreign word and no set are refused and
// change nothing: the frames after them are those of an instance that never
// saw them.
TEST(Bubbles1Plugin, CodeSixteenTakesTheOwnSetAndRefusesOthers) {
  constexpr int32_t W = 24, H = 14;
  Plugin plugin(kPath), twin(kPath);
  for (const int32_t bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    Session a(plugin, W, H, bpp), b(twin, W, H, bpp);
    const Frame f0 = inputFrame(W, H, bpp, 0);
    EXPECT_EQ(a.process(f0), b.process(f0));
    ASSERT_EQ(a.again(a.frameSet()), 0u);
    const stereo::MultiFrame& out = *a.frameSet()->outFrames[0];
    const Frame rerun(out.pEye1_FrameData, out.pEye1_FrameData + std::size_t(W) * H * bpp);
    EXPECT_EQ(rerun, b.process(f0));

    stereo::MultiFrame& in = *a.frameSet()->inFrames[0];
    stereo::MultiFrame& output = *a.frameSet()->outFrames[0];
    for (int32_t* field : {&output.eye1Width, &output.eye2Height, &in.eye2Width}) {
      const int32_t kept = *field;
      *field = kept + 1;
      EXPECT_EQ(a.again(a.frameSet()), shell::kFailure);
      *field = kept;
    }
    uint8_t foreign[sizeof(stereo::MultiFrameSet)] = {};
    EXPECT_EQ(a.again(reinterpret_cast<stereo::MultiFrameSet*>(foreign)), shell::kFailure);
    {
      // Said once: a repeat of the same message is only counted.
      testhost::StderrCapture capture;
      EXPECT_EQ(a.again(nullptr), shell::kFailure);
      if (bpp == 3) {
        EXPECT_EQ(testhost::parseMessages(capture.finish()),
                  (std::vector<std::pair<std::string, std::string>>{{"Qov_Multi_Input3DConversion", "fMulti == NULL"}}));
      }
    }
    for (int f = 1; f < 3; ++f) {
      const Frame in = inputFrame(W, H, bpp, f);
      EXPECT_EQ(a.process(in), b.process(in)) << "frame " << f;
    }
  }
}

// Frames just above the size that wakes the team, both depths, the defaults
// and then other settings through both wrappers: the same bytes on one
// thread and on eight.
TEST(Bubbles1Plugin, OneAndEightThreadsGiveTheSameBytes) {
  constexpr int32_t W = 160, H = 120;
  for (const int32_t bpp : {3, 4}) {
    const auto run = [&](int threads) {
      std::vector<Frame> outputs;
      testsupport::withThreads(threads, [&] {
        Plugin plugin(kPath);
        Session session(plugin, W, H, bpp);
        for (int f = 0; f < 4; ++f) {
          if (f == 2) {
            session.set({{"Dot Scale", 0.15f}, {"Num Lenses", 1.0f}, {"Origin X", 0.3f}, {"Angle Y", 0.3f},
                         {"Lens Strength", 1.0f}});
          }
          const Frame in = inputFrame(W, H, bpp, f);
          outputs.push_back(f == 3 ? session.processCopy(in) : session.process(in));
        }
      });
      return outputs;
    };
    const std::vector<Frame> one = run(1), eight = run(8);
    for (std::size_t f = 0; f < one.size(); ++f) EXPECT_TRUE(one[f] == eight[f]) << bpp << " bytes, frame " << f;
  }
}

// The effect in-process: a Frames input gives both eyes the host frame, and
// the default "Switch Eyes Out" 0 shows eye 2.
struct Model {
  testing::Instance instance;
  testing::Eyes eyes;
  Model(int32_t w, int32_t h, int32_t bpp) : instance(w, h, bpp), eyes(w, h, bpp) {}
  Frame run(const Frame& in, const Values& values, testing::CountingDraws& draws) {
    shell::Eyes buffers = eyes.buffers();
    buffers.input[0] = buffers.input[1] = in.data();
    runEffect(instance.state(), values, buffers, RandomDraw(draws));
    return eyes.out2.bytes();
  }
};

// At awkward sizes and both depths, one library for all: the frames of both
// wrappers, with the lenses off, on again (a new seeding) and with other
// settings, match the model frame by frame and draw for draw.
TEST(Bubbles1Plugin, FramesMatchTheModelDrawForDraw) {
  struct Step {
    Changes changes;  // kept for the frames after
    bool copy;        // through processFrameCopy
  };
  const Step steps[] = {
      {{}, false},
      {{{"Speed", 1.0f}}, true},
      {{{"Draw Switch!", 0.2f}}, false},
      {{{"Draw Switch!", 0.9f}, {"Origin X", 0.25f}, {"Origin Y", 0.6f}, {"Process Alpha", 0.0f}}, true},
      {{{"Angle Z", 0.1f}, {"Dot Scale", 0.05f}, {"Num Lenses", 1.0f}}, false},
  };
  Plugin plugin(kPath);
  testing::CountingDraws draws;
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{15, 7}, std::pair{4097, 5}}) {
    for (const int32_t bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h << " x " << bpp);
      EXPECT_EQ(plugin.instantiate(0x7FFFFFFF, 0x10000, depthOf(bpp)), nullptr);
      Session session(plugin, w, h, bpp);
      Model model(w, h, bpp);
      Changes all;
      for (int f = 0; f < int(std::size(steps)); ++f) {
        for (const auto& change : steps[f].changes) all.push_back(change);
        session.set(steps[f].changes);
        const Frame in = inputFrame(w, h, bpp, f);
        const Frame out = steps[f].copy ? session.processCopy(in) : session.process(in);
        EXPECT_TRUE(out == model.run(in, testing::with(all), draws)) << "frame " << f;
      }
    }
  }
  EXPECT_EQ(draws.count(), 8 * 2 * 6168);
}

// Instances made on several host threads at once, all waiting for the one
// table their library builds, then seeded one after another from its
// generator, then run on their threads at once: every frame that of the
// model.
TEST(Bubbles1Plugin, InstancesMadeAndRunOnSeveralHostThreads) {
  constexpr int32_t W = 40, H = 30, kInstances = 4, kFrames = 3;
  Plugin plugin(kPath);
  std::vector<void*> instances(kInstances, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kInstances; ++t) {
    threads.emplace_back([&, t] { instances[std::size_t(t)] = plugin.instantiate(W, H, shell::kBitDepth32); });
  }
  for (std::thread& thread : threads) thread.join();
  threads.clear();
  testing::CountingDraws draws;
  std::vector<std::vector<Frame>> outputs(kInstances), expected(kInstances);
  std::vector<std::unique_ptr<Model>> models;
  for (int t = 0; t < kInstances; ++t) {
    ASSERT_NE(instances[std::size_t(t)], nullptr);
    models.push_back(std::make_unique<Model>(W, H, 4));
    plugin.setParameter(instances[std::size_t(t)], param::kOriginX, 0.1f * float(t));
    Frame frame = inputFrame(W, H, 4, t);
    ASSERT_EQ(plugin.processFrame(instances[std::size_t(t)], frame.data()), 0u);
    const Values values = testing::with({{"Origin X", 0.1f * float(t)}});
    EXPECT_EQ(frame, models.back()->run(inputFrame(W, H, 4, t), values, draws)) << "instance " << t;
    for (int f = 1; f <= kFrames; ++f) {
      expected[std::size_t(t)].push_back(models.back()->run(inputFrame(W, H, 4, t + f), values, draws));
    }
  }
  for (int t = 0; t < kInstances; ++t) {
    threads.emplace_back([&, t] {
      for (int f = 1; f <= kFrames; ++f) {
        Frame frame = inputFrame(W, H, 4, t + f);
        plugin.processFrame(instances[std::size_t(t)], frame.data());
        outputs[std::size_t(t)].push_back(frame);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kInstances; ++t) {
    EXPECT_TRUE(outputs[std::size_t(t)] == expected[std::size_t(t)]) << "instance " << t;
    EXPECT_EQ(plugin.deInstantiate(instances[std::size_t(t)]), 0u);
  }
}

}  // namespace
}  // namespace bubbles
