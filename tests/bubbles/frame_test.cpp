// The frame: the order of its draws and steps with a scripted generator, the
// banded frame against the step-by-step one frame after frame on 1, 3 and 8
// threads at awkward sizes with lenses cut by every edge, and a frame set of
// another size refused before anything of the frame runs.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/message.h"
#include "shell/lifecycle.h"
#include "shell/steps.h"
#include "shell/wrappers.h"
#include "tests/bubbles/reference.h"
#include "tests/bubbles/support.h"
#include "tests/support/team.h"

namespace bubbles {
namespace {

using testing::Changes;
using testing::Eyes;
using testing::Instance;
using testing::ScriptedDraws;

std::vector<WarpPoint> identityMap(int32_t w, int32_t h) {
  std::vector<WarpPoint> map;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) map.push_back({float(x), float(y)});
  }
  return map;
}

bool sameCloud(const Cloud& a, const Cloud& b) {
  return a.bubblesSeeded == b.bubblesSeeded && a.lensesInUse == b.lensesInUse &&
         std::memcmp(a.bubbles.data(), b.bubbles.data(), sizeof a.bubbles) == 0 &&
         std::memcmp(a.bubbleVelocities.data(), b.bubbleVelocities.data(), sizeof a.bubbleVelocities) == 0 &&
         std::memcmp(a.attractors.data(), b.attractors.data(), sizeof a.attractors) == 0;
}

// "Draw Switch!" 0.2, 0.3, 0.3, 0.2, 0.3: nothing drawn and no draw, then
// the seeding with its 6168 draws drawn where it seeds, then one step of
// motion, then nothing again, then a new seeding.
TEST(Frame, DrawSwitchSequence) {
  constexpr int32_t W = 48, H = 27, bpp = 4;
  Instance instance(W, H, bpp);
  ASSERT_TRUE(instance.ok());
  BubblesState& state = instance.state();
  Eyes eyes(W, H, bpp);
  testing::fillInput(eyes.in1, 1, 0);
  testing::fillInput(eyes.in2, 2, 0);
  ScriptedDraws draws{11};
  const std::vector<WarpPoint> identity = identityMap(W, H);
  const std::size_t entries = identity.size();
  const auto maps = [&] {
    return std::pair(testing::mapOf(state.warpMapEye1.get(), entries), testing::mapOf(state.warpMapEye2.get(), entries));
  };

  runEffect(state, testing::with({{"Draw Switch!", 0.2f}}), eyes.buffers(), RandomDraw(draws));
  EXPECT_EQ(draws.count, 0);
  EXPECT_FALSE(state.cloud.bubblesSeeded);
  EXPECT_TRUE(testing::sameBits(maps().first, identity) && testing::sameBits(maps().second, identity));
  EXPECT_EQ(eyes.out1.bytes(), eyes.in1.bytes());
  EXPECT_EQ(eyes.out2.bytes(), eyes.in2.bytes());

  runEffect(state, testing::with({{"Draw Switch!", 0.3f}}), eyes.buffers(), RandomDraw(draws));
  EXPECT_EQ(draws.count, 6168);
  EXPECT_TRUE(state.cloud.bubblesSeeded);
  Cloud seeded;
  ScriptedDraws again{11};
  seedBubbles(seeded, frameQuantities(W, H), RandomDraw(again));
  seeded.lensesInUse = state.cloud.lensesInUse;
  EXPECT_TRUE(sameCloud(state.cloud, seeded)) << "the seeding frame moves nothing";
  EXPECT_FALSE(testing::sameBits(maps().first, identity));
  EXPECT_FALSE(testing::sameBits(maps().second, identity));
  EXPECT_NE(eyes.out1.bytes(), eyes.in1.bytes());

  runEffect(state, testing::with({{"Draw Switch!", 0.3f}}), eyes.buffers(), RandomDraw(draws));
  EXPECT_EQ(draws.count, 6168);
  Cloud moved = seeded;
  moveBubbles(moved, motionSettings(W, frameQuantities(W, H), 0.15f));
  EXPECT_TRUE(sameCloud(state.cloud, moved));

  runEffect(state, testing::with({{"Draw Switch!", 0.2f}}), eyes.buffers(), RandomDraw(draws));
  EXPECT_EQ(draws.count, 6168);
  EXPECT_FALSE(state.cloud.bubblesSeeded);
  EXPECT_TRUE(testing::sameBits(maps().first, identity) && testing::sameBits(maps().second, identity));
  EXPECT_EQ(eyes.out2.bytes(), eyes.in2.bytes());
  EXPECT_TRUE(sameCloud(state.cloud, [&] {
    Cloud c = moved;
    c.bubblesSeeded = false;
    return c;
  }())) << "bubbles are kept, only marked for seeding";

  runEffect(state, testing::with({{"Draw Switch!", 0.3f}}), eyes.buffers(), RandomDraw(draws));
  EXPECT_EQ(draws.count, 2 * 6168);
  EXPECT_TRUE(state.cloud.bubblesSeeded);
  EXPECT_TRUE(eyes.guardsIntact());
}

struct Size {
  int32_t w, h;
  Changes changes = {};  // over every setting, to keep the plain frame quick
};

// Three frames of each, over the defaults.
const std::vector<std::pair<const char*, Changes>>& settings() {
  static const std::vector<std::pair<const char*, Changes>> kSettings = {
      {"defaults: the cloud about the right edge", {}},
      {"centred, rotated, strong, large dots",
       {{"Origin X", 0.3f}, {"Origin Y", 0.42f}, {"Angle X", 0.2f}, {"Angle Y", 0.65f}, {"Angle Z", 0.9f},
        {"Lens Strength", 1.0f}, {"Dot Scale", 0.7f}, {"Speed", 1.0f}}},
      {"opaque alpha, moved eyes, translated, small dots",
       {{"Process Alpha", 0.5f}, {"CtrX Left Eye", 0.0f}, {"CtrX Right Eye", 1.0f}, {"Translate X", 0.1f},
        {"Translate Z", 0.9f}, {"Origin X", 0.2f}, {"Origin Y", 0.6f}, {"Dot Scale", 0.1f}, {"Num Lenses", 0.2f}}},
  };
  return kSettings;
}

struct FrameState {
  std::vector<uint8_t> out1, out2;
  std::vector<WarpPoint> map1, map2;
  Cloud cloud;
};

FrameState snapshot(BubblesState& state, Eyes& eyes) {
  const std::size_t entries = std::size_t(state.width) * std::size_t(state.height);
  return {eyes.out1.bytes(), eyes.out2.bytes(), testing::mapOf(state.warpMapEye1.get(), entries),
          testing::mapOf(state.warpMapEye2.get(), entries), state.cloud};
}

// Which frame edges some lens of this frame crosses, in either eye.
struct EdgesCrossed {
  bool left = false, right = false, top = false, bottom = false;
  void add(const BubblesState& state) {
    for (int32_t k = 0; k < state.lensCount; ++k) {
      const Lens& lens = state.lenses[std::size_t(k)];
      const bool rows = lens.row + lens.half > 0 && lens.row - lens.half < state.height;
      for (int64_t column : lens.column) {
        const bool columns = column + lens.half > 0 && column - lens.half < state.width;
        left = left || (rows && column - lens.half < 0 && column + lens.half > 0);
        right = right || (rows && column - lens.half < state.width && column + lens.half > state.width);
        top = top || (columns && lens.row - lens.half < 0 && lens.row + lens.half > 0);
        bottom = bottom || (columns && lens.row - lens.half < state.height && lens.row + lens.half > state.height);
      }
    }
  }
};

// Frames 0 (seeding), 1 and 2 (motion; frame 1 with "Draw Switch!" off in
// the last setting) with inputs that change every frame, on the plain frame
// and on the banded one at 1, 3 and 8 threads: the same output bytes, map
// bits and bubbles.
TEST(Frame, BandedFrameMatchesThePlainOneOnThreads) {
  // A few lenses wider than the chunks of columns they are stamped in; more
  // bands than the strips they are dealt in; lenses as wide as a few rows of
  // the widest frame, which read its table of side 8192.
  const Size sizes[] = {{1, 1},
                        {2, 3},
                        {15, 7},
                        {37, 23},
                        {61, 40},
                        {700, 60, {{"Dot Scale", 0.6f}, {"Num Lenses", 0.1f}}},
                        {300, 530, {{"Num Lenses", 0.05f}}},
                        {4097, 5, {{"Dot Scale", 0.01f}}}};
  for (const Size& size : sizes) {
    EdgesCrossed crossed;
    for (const int32_t bpp : {3, 4}) {
      for (std::size_t setting = 0; setting < settings().size(); ++setting) {
        const auto& [name, changes] = settings()[setting];
        Changes all = changes;
        all.insert(all.end(), size.changes.begin(), size.changes.end());
        const bool sharedInput = setting == 1;
        std::vector<FrameState> plain;
        {
          Instance instance(size.w, size.h, bpp);
          ASSERT_TRUE(instance.ok());
          Eyes eyes(size.w, size.h, bpp);
          testing::CountingDraws draws;
          for (int f = 0; f < 3; ++f) {
            testing::fillInput(eyes.in1, 1, f);
            testing::fillInput(eyes.in2, 2, f);
            shell::Eyes buffers = eyes.buffers();
            if (sharedInput) buffers.input[1] = buffers.input[0];
            const Values values = testing::with(all, testing::with({{"Draw Switch!", f == 1 && setting == 2 ? 0.1f : 1.0f}}));
            reference::runEffectPlain(instance.state(), values, buffers, RandomDraw(draws));
            plain.push_back(snapshot(instance.state(), eyes));
          }
        }
        for (const int threads : {1, 3, 8}) {
          SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp << ", " << name << ", "
                                            << threads << " threads");
          Instance instance(size.w, size.h, bpp);
          ASSERT_TRUE(instance.ok());
          Eyes eyes(size.w, size.h, bpp);
          testing::CountingDraws draws;
          for (int f = 0; f < 3; ++f) {
            testing::fillInput(eyes.in1, 1, f);
            testing::fillInput(eyes.in2, 2, f);
            shell::Eyes buffers = eyes.buffers();
            if (sharedInput) buffers.input[1] = buffers.input[0];
            const Values values = testing::with(all, testing::with({{"Draw Switch!", f == 1 && setting == 2 ? 0.1f : 1.0f}}));
            testsupport::withTeam(threads, [&] { runEffect(instance.state(), values, buffers, RandomDraw(draws)); });
            crossed.add(instance.state());
            const FrameState fast = snapshot(instance.state(), eyes);
            const FrameState& expected = plain[std::size_t(f)];
            EXPECT_TRUE(fast.out1 == expected.out1) << "frame " << f << ", eye 1";
            EXPECT_TRUE(fast.out2 == expected.out2) << "frame " << f << ", eye 2";
            EXPECT_TRUE(testing::sameBits(fast.map1, expected.map1)) << "frame " << f << ", map 1";
            EXPECT_TRUE(testing::sameBits(fast.map2, expected.map2)) << "frame " << f << ", map 2";
            EXPECT_TRUE(sameCloud(fast.cloud, expected.cloud)) << "frame " << f;
            EXPECT_TRUE(eyes.guardsIntact()) << "frame " << f;
          }
        }
      }
    }
    if (size.w > 2) {
      EXPECT_TRUE(crossed.left && crossed.right && crossed.top && crossed.bottom)
          << size.w << " x " << size.h << ": lenses cut by every edge";
    }
  }
}

// The per-frame routine on frame sets whose first input or output record
// differs from the instance in pixel size or eye size: -1 before anything
// runs, without a message, every parameter, bubble and map as it was; the
// instance's own set then works.
TEST(Frame, FrameSetOfAnotherSizeIsRefused) {
  constexpr int32_t W = 20, H = 12;
  shell::PlugObj* obj = shell::instantiate(kBubbles1, {W, H, shell::kBitDepth32, 1});
  ASSERT_NE(obj, nullptr);
  std::vector<uint8_t> frame(std::size_t(W) * H * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7);
  ASSERT_EQ(shell::processFrame(*obj, frame.data()), 0u);
  BubblesState& state = stateOf(*obj);
  obj->paramSlots[param::kSpeed].value = 3.0f;  // clamped only by a frame that runs
  const FrameState before{{}, {}, testing::mapOf(state.warpMapEye1.get(), W * H),
                          testing::mapOf(state.warpMapEye2.get(), W * H), state.cloud};
  stereo::MultiFrame& in = *obj->fMulti->inFrames[0];
  stereo::MultiFrame& out = *obj->fMulti->outFrames[0];
  struct Case {
    const char* name;
    stereo::MultiFrame* record;
    int32_t stereo::MultiFrame::*field;
    int32_t value;
  };
  const Case cases[] = {
      {"input of 3 bytes a pixel", &in, &stereo::MultiFrame::bytesPerPixel, 3},
      {"input eye 1 wider", &in, &stereo::MultiFrame::eye1Width, W + 1},
      {"input eye 1 shorter", &in, &stereo::MultiFrame::eye1Height, H - 1},
      {"input eye 2 narrower", &in, &stereo::MultiFrame::eye2Width, W - 1},
      {"output of 3 bytes a pixel", &out, &stereo::MultiFrame::bytesPerPixel, 3},
      {"output eye 1 taller", &out, &stereo::MultiFrame::eye1Height, H + 1},
      {"output eye 2 wider", &out, &stereo::MultiFrame::eye2Width, W + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t kept = c.record->*c.field;
    c.record->*c.field = c.value;
    platform::MessageRecorder recorder;
    EXPECT_EQ(shell::runFrameSteps(*obj, obj->fMulti), -1);
    EXPECT_TRUE(recorder.messages().empty());
    c.record->*c.field = kept;
    EXPECT_EQ(obj->paramSlots[param::kSpeed].value, 3.0f);
    EXPECT_TRUE(sameCloud(state.cloud, before.cloud));
    EXPECT_TRUE(testing::sameBits(testing::mapOf(state.warpMapEye1.get(), W * H), before.map1));
    EXPECT_TRUE(testing::sameBits(testing::mapOf(state.warpMapEye2.get(), W * H), before.map2));
  }
  EXPECT_EQ(shell::runFrameSteps(*obj, obj->fMulti), 0);
  EXPECT_EQ(obj->paramSlots[param::kSpeed].value, 1.0f);
  EXPECT_FALSE(sameCloud(state.cloud, before.cloud));
  shell::deInstantiate(obj);
}

}  // namespace
}  // namespace bubbles
