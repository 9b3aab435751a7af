// The echo loop's instance and per-frame routine in process: what creation
// makes, and frame sets the routine must refuse before it changes anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/echoloop/hooks.h"
#include "shell/lifecycle.h"
#include "shell/steps.h"
#include "shell/wrappers.h"

namespace echoloop {
namespace {

struct Instance {
  shell::PlugObj* obj;
  Instance(uint32_t w, uint32_t h, uint32_t bitDepth)
      : obj(shell::instantiate(kEchoLoop1, shell::VideoInfoStruct{w, h, bitDepth, 1})) {}
  ~Instance() { shell::deInstantiate(obj); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  EchoLoopState& state() const { return stateOf(*obj); }
  std::size_t frameBytes() const {
    return std::size_t(obj->frameWidth) * std::size_t(obj->frameHeight) *
           std::size_t(shell::bytesPerPixelForBitDepth(obj->bitDepth));
  }
  std::vector<uint8_t> previous(int eye) const {
    const uint8_t* p = eye == 1 ? state().previousOutput.first.get() : state().previousOutput.second.get();
    return {p, p + frameBytes()};
  }
};

TEST(Instance, CreationGivesBlackPreviousOutputsAndNoMotion) {
  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    for (auto [w, h] : {std::pair{1u, 1u}, {15u, 7u}}) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h << " depth " << depth);
      Instance instance(w, h, depth);
      ASSERT_NE(instance.obj, nullptr);
      EXPECT_EQ(instance.previous(1), std::vector<uint8_t>(instance.frameBytes(), 0));
      EXPECT_EQ(instance.previous(2), std::vector<uint8_t>(instance.frameBytes(), 0));
      EXPECT_EQ(instance.state().angle, 0.0f);
      EXPECT_EQ(instance.state().wobbleState, 0);
    }
  }
  EXPECT_EQ(shell::instantiate(kEchoLoop1, {8, 8, shell::kBitDepth16, 1}), nullptr);
}

// The teardown on a state whose frames the set-up only half filled; the
// sanitizer build reports anything left behind.
TEST(Instance, TeardownReleasesAPartlyBuiltState) {
  shell::PlugObj obj{};
  obj.frameWidth = 4;
  obj.frameHeight = 3;
  obj.bitDepth = 2;
  ASSERT_EQ(setupFrames(obj), 0);
  stateOf(obj).previousOutput.second.reset();
  kEchoLoop1.hooks.teardown(obj);
  EXPECT_EQ(obj.effect, nullptr);
}

// A set whose input record 0 does not hold the instance's frames is refused
// before any step: no message, no conversion, the previous outputs, the
// wobble and the angle as they were.
TEST(Frame, ASetThatDoesNotFitTheInstanceChangesNothing) {
  constexpr uint32_t W = 9, H = 5;
  Instance instance(W, H, shell::kBitDepth32);
  ASSERT_NE(instance.obj, nullptr);
  shell::PlugObj& obj = *instance.obj;
  for (uint32_t i = 0; i < param::kCount; ++i) obj.paramSlots[i].value = kEchoLoopParameters[i].defaultValue;
  obj.paramSlots[param::kWobble].value = 1.0f;
  obj.paramSlots[param::kRotation].value = 0.1f;
  std::vector<uint8_t> frame(W * H * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 37 + 11);
  ASSERT_EQ(shell::processFrame(obj, frame.data()), 0u);  // loads fMulti, moves the state
  const std::vector<uint8_t> previous1 = instance.previous(1), previous2 = instance.previous(2);
  const float angle = instance.state().angle;
  const int32_t wobble = instance.state().wobbleState;
  ASSERT_NE(wobble, 0);

  struct Case {
    const char* what;
    int32_t bytesPerPixel, width, height, eye2Width;
  };
  const Case cases[] = {{"3-byte pixels", 3, W, H, W},  {"2-byte pixels", 2, W, H, W}, {"narrower", 4, W - 1, H, W - 1},
                        {"lower", 4, W, H - 1, W},      {"eye 2 narrower", 4, W, H, W - 1}};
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
    EXPECT_EQ(instance.state().angle, angle);
    EXPECT_EQ(instance.state().wobbleState, wobble);
  }
  // The instance's own set goes through and moves the wobble on.
  EXPECT_EQ(shell::runFrameSteps(obj, obj.fMulti), 0);
  EXPECT_EQ(instance.state().wobbleState, 0);
}

// Every frame that reaches the effect leaves its output eyes in the previous
// outputs, and a frame without a pass shows them again: with the Frames
// output, eye 1 in the host's frame and eye 2 in output record 0.
TEST(Frame, OutputEyesAndThePreviousOutputsAgree) {
  constexpr uint32_t W = 11, H = 6;
  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    for (float mode : {0.0f, 0.3f, 0.75f}) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << ", Blend Mode " << mode);
      Instance instance(W, H, depth);
      ASSERT_NE(instance.obj, nullptr);
      shell::PlugObj& obj = *instance.obj;
      obj.paramSlots[param::kBlendMode].value = mode;
      obj.paramSlots[param::kRotation].value = 0.8f;
      std::vector<uint8_t> frame(instance.frameBytes());
      for (int f = 0; f < 3; ++f) {
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 13 + f * 50);
        ASSERT_EQ(shell::processFrame(obj, frame.data()), 0u);
        const uint8_t* eye2 = obj.fMulti->outFrames[0]->pEye2_FrameData;
        EXPECT_EQ(instance.previous(1), frame);
        EXPECT_EQ(instance.previous(2), std::vector<uint8_t>(eye2, eye2 + frame.size()));
        if (mode == 0.3f && depth == shell::kBitDepth32) {  // 3-byte frames always run a pass
          EXPECT_EQ(frame, std::vector<uint8_t>(instance.frameBytes(), 0)) << "nothing made yet";
        }
      }
    }
  }
}

}  // namespace
}  // namespace echoloop
