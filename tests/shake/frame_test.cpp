// The camera shake's instance and one frame in process: what creation makes,
// the warp against the plain one over many frames, and the frames the
// routine must refuse before it changes anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/shake/frame.h"
#include "effects/shake/hooks.h"
#include "platform/message.h"
#include "shell/lifecycle.h"
#include "shell/steps.h"
#include "shell/wrappers.h"
#include "tests/shake/plain.h"
#include "tests/shake/support.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for possibly negative (a
// false -Wstringop-overflow), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/team.h"
#pragma GCC diagnostic pop

namespace shake::testing {
namespace {

using Messages = std::vector<platform::MessageRecorder::Entry>;

bool sameChannel(const MotionChannel& a, const MotionChannel& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameChannels(const MotionChannels& a, const MotionChannels& b) {
  return sameChannel(a.rotation, b.rotation) && sameChannel(a.sideways, b.sideways) &&
         sameChannel(a.upDown, b.upDown);
}

std::vector<uint8_t> bytesOf(const uint8_t* p, std::size_t n) { return {p, p + n}; }

struct Instance {
  shell::PlugObj* obj;
  Instance(uint32_t w, uint32_t h, uint32_t bitDepth)
      : obj(shell::instantiate(kJitter1, shell::VideoInfoStruct{w, h, bitDepth, 1})) {}
  ~Instance() { shell::deInstantiate(obj); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ShakeState& state() const { return stateOf(*obj); }
  std::size_t frameBytes() const {
    return std::size_t(obj->frameWidth) * std::size_t(obj->frameHeight) *
           std::size_t(shell::bytesPerPixelForBitDepth(obj->bitDepth));
  }
  std::vector<uint8_t> previous(int eye) const {
    return bytesOf(eye == 1 ? state().previousOutput.first.get() : state().previousOutput.second.get(),
                   frameBytes());
  }
};

TEST(Instance, CreationGivesBlackPreviousOutputsAndChannelsAtRest) {
  const MotionChannels rest{kRestingChannel, kRestingChannel, kRestingChannel};
  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    for (auto [w, h] : {std::pair{1u, 1u}, {15u, 7u}}) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h << " depth " << depth);
      Instance instance(w, h, depth);
      ASSERT_NE(instance.obj, nullptr);
      EXPECT_EQ(instance.previous(1), std::vector<uint8_t>(instance.frameBytes(), 0));
      EXPECT_EQ(instance.previous(2), std::vector<uint8_t>(instance.frameBytes(), 0));
      EXPECT_TRUE(sameChannels(instance.state().channels, rest));
    }
  }
  EXPECT_EQ(shell::instantiate(kJitter1, {8, 8, shell::kBitDepth16, 1}), nullptr);
}

// The teardown on a state the set-up only half filled; the sanitizer build
// reports anything left behind.
TEST(Instance, TeardownReleasesAPartlyBuiltState) {
  shell::PlugObj obj{};
  obj.frameWidth = 4;
  obj.frameHeight = 3;
  obj.bitDepth = 2;
  ASSERT_EQ(setupFrames(obj), 0);
  stateOf(obj).nextOutput.first.reset();
  kJitter1.hooks.teardown(obj);
  EXPECT_EQ(obj.effect, nullptr);
}

// Input eyes that change with the frame; the two eyes differ, or share one
// image as a Frames input gives them.
void fillInputs(testsupport::GuardedImage& in1, testsupport::GuardedImage& in2, int frame) {
  for (std::size_t i = 0; i < in1.size(); ++i) {
    in1.data()[i] = uint8_t((i * 2654435761u + std::size_t(frame) * 40503u) >> 13);
    in2.data()[i] = uint8_t((i * 40503u + std::size_t(frame) * 2654435761u) >> 9);
  }
}

// Frame after frame through every variant of the warp (pixel size, blur,
// alpha) with a shake that turns, zooms and moves the view: the plug-in's
// warp and previous outputs against the plain ones, at 1, 3 and 8 threads.
TEST(WarpAgainstPlain, SameBytesOverManyFramesOnOneThreeAndEightThreads) {
  const std::vector<Changes> steps = {
      {},
      {{"Shake Amount", 1.0f}, {"Eye1 Rotation", 1.0f}, {"Eye1 sideways", 1.0f}, {"Eye1 UpDown", 1.0f}},
      {{"Feedback Blur", 0.5f}},
      {{"Process Alpha", 0.0f}, {"CtrX Left Eye", 0.0f}, {"CtrX Right Eye", 1.0f}},
      {{"Feedback Blur", 1.0f}, {"Interval Min", 0.0f}, {"Interval Max", 0.0f}, {"Time Step", 1.0f}},
      {{"Feedback Blur", 0.002f}, {"Process Alpha", 0.5f}, {"Eye1 Rotation", 0.0f}},
      {{"Feedback Blur", 0.0f}, {"Shake Amount", 0.0f}},
      {{"Process Alpha", 0.0f}},
  };
  struct Size {
    int32_t w, h;
  };
  for (Size size : {Size{1, 1}, {2, 3}, {15, 7}, {67, 33}, {160, 120}, {600, 3}}) {
    for (int32_t bpp : {3, 4}) {
      for (bool sharedInput : {false, true}) {
        for (int threads : {1, 3, 8}) {
          SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp << ", "
                                            << (sharedInput ? "one input image" : "two input images") << ", "
                                            << threads << " threads");
          State fast(size.w, size.h, bpp), plain(size.w, size.h, bpp);
          ASSERT_TRUE(fast.ok() && plain.ok());
          CountingDraws fastDraws, plainDraws;
          testsupport::GuardedImage in1(size.w, size.h, bpp), in2(size.w, size.h, bpp);
          testsupport::GuardedImage out1(size.w, size.h, bpp), out2(size.w, size.h, bpp);
          testsupport::GuardedImage ref1(size.w, size.h, bpp), ref2(size.w, size.h, bpp);
          const uint8_t* second = sharedInput ? in1.data() : in2.data();
          Values v = defaults();
          for (int frame = 0; frame < 24; ++frame) {
            v = with(steps[std::size_t(frame) % steps.size()], v);
            fillInputs(in1, in2, frame);
            testsupport::withTeam(threads, [&] {
              runEffect(fast.get(), v, {{in1.data(), second}, {out1.data(), out2.data()}}, size.w, size.h, bpp,
                        RandomDraw(fastDraws));
            });
            ASSERT_EQ(runShakePlain(plain.get(), v, {{in1.data(), second}, {ref1.data(), ref2.data()}}, size.w,
                                    size.h, bpp, RandomDraw(plainDraws)),
                      0);
            ASSERT_EQ(out1.bytes(), ref1.bytes()) << "frame " << frame;
            ASSERT_EQ(out2.bytes(), ref2.bytes()) << "frame " << frame;
            const std::size_t n = out1.size();
            ASSERT_EQ(bytesOf(fast.get().previousOutput.first.get(), n), out1.bytes()) << "frame " << frame;
            ASSERT_EQ(bytesOf(fast.get().previousOutput.second.get(), n), out2.bytes()) << "frame " << frame;
            ASSERT_TRUE(in1.guardsIntact() && in2.guardsIntact() && out1.guardsIntact() && out2.guardsIntact());
          }
          EXPECT_EQ(fastDraws.count(), plainDraws.count());
        }
      }
    }
  }
}

// The first blurred frame mixes toward the black previous output: at "Feedback
// Blur" 1 (weight 255) src + ((-src x 255) >> 8) is 0 for every byte, alpha
// included where it is carried; without "Process Alpha" the alpha is 255.
TEST(Blur, TheFirstBlurredFrameMixesTowardBlack) {
  for (auto [bpp, processAlpha] : {std::pair{4, 1.0f}, {4, 0.0f}, {3, 1.0f}}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes, Process Alpha " << processAlpha);
    State state(13, 5, bpp);
    ASSERT_TRUE(state.ok());
    testsupport::GuardedImage in(13, 5, bpp), out1(13, 5, bpp), out2(13, 5, bpp);
    for (std::size_t i = 0; i < in.size(); ++i) in.data()[i] = uint8_t(1 + i * 7 % 255);
    CountingDraws draws;
    const Values v = with({{"Feedback Blur", 1.0f}, {"Process Alpha", processAlpha}});
    runEffect(state.get(), v, {{in.data(), in.data()}, {out1.data(), out2.data()}}, 13, 5, bpp, RandomDraw(draws));
    for (const testsupport::GuardedImage* out : {&out1, &out2}) {
      for (std::size_t i = 0; i < out->size(); ++i) {
        const bool opaqueAlpha = bpp == 4 && processAlpha == 0.0f && i % 4 == 3;
        ASSERT_EQ(out->data()[i], opaqueAlpha ? 255 : 0) << "byte " << i;
      }
    }
  }
}

// A set whose input record 0 does not hold the instance's frames is refused
// before any step: no message, no conversion, no draw, the channels and the
// previous outputs as they were.
TEST(Frame, ASetThatDoesNotFitTheInstanceChangesNothing) {
  constexpr uint32_t W = 9, H = 5;
  Instance instance(W, H, shell::kBitDepth32);
  ASSERT_NE(instance.obj, nullptr);
  shell::PlugObj& obj = *instance.obj;
  obj.paramSlots[param::kFeedbackBlur].value = 0.7f;
  std::vector<uint8_t> frame(W * H * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 37 + 11);
  ASSERT_EQ(shell::processFrame(obj, frame.data()), 0u);  // loads fMulti, moves the channels
  const std::vector<uint8_t> previous1 = instance.previous(1), previous2 = instance.previous(2);
  const MotionChannels channels = instance.state().channels;

  struct Case {
    const char* what;
    int32_t bytesPerPixel, width, height, eye2Width;
  };
  const Case cases[] = {{"3-byte pixels", 3, W, H, W},  {"2-byte pixels", 2, W, H, W}, {"narrower", 4, W - 1, H, W - 1},
                        {"lower", 4, W, H - 1, W},      {"eye 2 narrower", 4, W, H, W - 1}};
  platform::MessageRecorder recorder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stereo::MultiFrame record = *obj.fMulti->inFrames[0];
    record.bytesPerPixel = c.bytesPerPixel;
    record.eye1Width = c.width;
    record.eye1Height = c.height;
    record.eye2Width = c.eye2Width;
    record.eye2Height = c.height;
    stereo::MultiFrameSet set = *obj.fMulti;
    set.inFrames[0] = &record;
    EXPECT_EQ(shell::runFrameSteps(obj, &set), -1);
    EXPECT_EQ(instance.previous(1), previous1);
    EXPECT_EQ(instance.previous(2), previous2);
    EXPECT_TRUE(sameChannels(instance.state().channels, channels));
  }
  EXPECT_TRUE(recorder.messages().empty());
  // The instance's own set goes through and renews the previous outputs.
  EXPECT_EQ(shell::runFrameSteps(obj, obj.fMulti), 0);
  EXPECT_NE(instance.previous(1), previous1);
}

}  // namespace
}  // namespace shake::testing
