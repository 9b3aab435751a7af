// Instance creation and teardown: the order of the shell's steps and the
// effect's hooks, and what a created instance holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/message.h"
#include "shell/deliverable.h"
#include "shell/frame_records.h"
#include "shell/lifecycle.h"
#include "shell/wrappers.h"

namespace {

// Shared record the hooks fill in. Fields for the "before" hook start true and fields for the
// "after" hook start false, so a hook that never runs fails its checks. Each test resets it with
// seen = Seen{}.
struct Seen {
  bool readyBefore = true, slotsFilledBefore = true, framesBefore = true;
  bool readyAfter = false, tableAfter = false, slotsFilledAfter = false;
  bool shellReleasedAtTeardown = false;
  int teardowns = 0;
  bool failAfterReady = false;
};
// A global because the hooks receive only the instance.
Seen seen;

// Runs before the parameter slots are filled; it records whether the instance was already ready,
// whether slot 0 held a nonzero value and whether any frame record existed.
int before(shell::PlugObj& obj) {
  seen.readyBefore = obj.fMultiReady;
  seen.slotsFilledBefore = obj.paramSlots[0].value != 0.0f;
  seen.framesBefore = obj.processMultiFrameIn1 != nullptr || obj.fMulti != nullptr;
  return 0;
}
// Runs after the instance is ready; it checks that the conversion table is built and slot 0 holds
// the "Unit Value" default, 0.25. Returning -1 when failAfterReady is set makes instantiate fail
// at this step.
int after(shell::PlugObj& obj) {
  seen.readyAfter = obj.fMultiReady;
  seen.tableAfter = obj.fMultiConvRayReady && obj.fMultiConvRay != nullptr;
  seen.slotsFilledAfter = obj.paramSlots[0].value == 0.25f;
  return seen.failAfterReady ? -1 : 0;
}
// Counts calls and notes whether the shell had already dropped its frame records, its conversion
// table and its ready flag by the time the hook runs.
void teardown(shell::PlugObj& obj) {
  ++seen.teardowns;
  seen.shellReleasedAtTeardown = obj.fMulti == nullptr && obj.processMultiFrameIn1 == nullptr &&
                                 obj.fMultiConvRay == nullptr && !obj.fMultiReady;
}
int frame(const shell::FrameContext&) { return 0; }

constexpr shell::Identity kIdentity{.uniqueId = shell::fourCC("QUnt"),
                                    .name = "Qov3DUnitTest",
                                    .minorVersion = 1,
                                    .description = "unit test",
                                    .about = "unit test",
                                    .parameterCount = 7};
// An output type of 0.03f gives layout index 1, as checked below.
constexpr shell::StereoDefaults kStereo{.hasFxAmount = false, .outputType = 0.03f, .ctrXLeftEye = 0, .ctrXRightEye = 1};
// One effect row plus the six stereo rows of a set with no FX Amount: 1 + 6 = 7, the identity's
// parameterCount.
constexpr auto kParameters =
    shell::closeWithStereoRows<kStereo>(std::array<shell::ParamDef, 1>{{{0.25f, "Unit Value"}}});
constexpr shell::Deliverable kDeliverable{
    kIdentity, kParameters,
    {.frame = frame, .setupBeforeSlots = before, .setupAfterReady = after, .teardown = teardown}};

bool allZero(const uint8_t* p, std::size_t n) { return std::all_of(p, p + n, [](uint8_t b) { return b == 0; }); }

TEST(Lifecycle, HooksRunWhereEffectsExpectThem) {
  seen = Seen{};
  // A 5 x 3 instance at 24-bit depth with orientation 2; the checks below read these values back.
  shell::PlugObj* obj = shell::instantiate(kDeliverable, {5, 3, shell::kBitDepth24, 2});
  ASSERT_NE(obj, nullptr);
  EXPECT_FALSE(seen.readyBefore);
  EXPECT_FALSE(seen.slotsFilledBefore);
  EXPECT_FALSE(seen.framesBefore);
  EXPECT_TRUE(seen.readyAfter);
  EXPECT_TRUE(seen.tableAfter);
  EXPECT_TRUE(seen.slotsFilledAfter);

  EXPECT_EQ(obj->frameWidth, 5);
  EXPECT_EQ(obj->frameHeight, 3);
  EXPECT_EQ(obj->bitDepth, 1);
  EXPECT_EQ(obj->orientation, 2);
  EXPECT_EQ(obj->outputLayoutIndex, 1);  // trunc(49 x 0.03f)
  // Both processing records start as Frames at 3 bytes per pixel, with separate eye buffers of 5 x
  // 3 x 3 = 45 zero bytes each.
  for (stereo::MultiFrame* r : {obj->processMultiFrameIn1, obj->processMultiFrameOut1}) {
    EXPECT_EQ(r->format, stereo::Frames);
    EXPECT_EQ(r->bytesPerPixel, 3);
    EXPECT_NE(r->pEye1_FrameData, r->pEye2_FrameData);
    EXPECT_TRUE(allZero(r->pEye1_FrameData, 45) && allZero(r->pEye2_FrameData, 45));
    EXPECT_EQ(r->eye2Width, 5);
    EXPECT_EQ(r->eye2Height, 3);
  }
  EXPECT_EQ(obj->fMulti->inCount, 0);
  EXPECT_EQ(obj->fMulti->outCount, 0);
  // The frame set starts with no frames counted, but every slot already holds a record that is
  // Undefined and has no buffer.
  for (int i = 0; i < stereo::kMaxFramesInSet; ++i) {
    for (const stereo::MultiFrame* r : {obj->fMulti->inFrames[i], obj->fMulti->outFrames[i]}) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->format, stereo::Undefined);
      EXPECT_EQ(r->pEye1_FrameData, nullptr);
      EXPECT_EQ(r->bytesPerPixel, 0);
    }
  }
  // Must call the teardown hook exactly once, and only after the shell's own state is released.
  shell::deInstantiate(obj);
  EXPECT_EQ(seen.teardowns, 1);
  EXPECT_TRUE(seen.shellReleasedAtTeardown);
}

// An instance word whose instance is not ready: both wrappers say so in their
// own caption, answer failure and leave the frames as they were.
TEST(Lifecycle, WrappersRefuseAnInstanceThatIsNotReady) {
  shell::PlugObj* obj = shell::instantiate(kDeliverable, {4, 2, shell::kBitDepth32, 1});
  ASSERT_NE(obj, nullptr);
  // Forced false after a successful creation, so only the wrappers' check is tested.
  obj->fMultiReady = false;
  std::vector<uint8_t> frame(4 * 2 * 4, 0x31), output(frame.size(), 0x32);
  void* inputs[] = {frame.data()};
  platform::MessageRecorder recorder;
  // processFrame works in place on one buffer; processFrameCopy takes one input and a separate
  // output. Both return kFailure with their own caption over the same text.
  EXPECT_EQ(shell::processFrame(*obj, frame.data()), shell::kFailure);
  EXPECT_EQ(shell::processFrameCopy(*obj, {1, inputs, output.data()}), shell::kFailure);
  constexpr const char* kText = "pPlugObj->fMultiReady is false, setup for processing hasn't been done.";
  EXPECT_EQ(recorder.messages(), (std::vector<platform::MessageRecorder::Entry>{
                                     {"processFrame Error.", kText}, {"processFrameCopy Error.", kText}}));
  EXPECT_EQ(frame, std::vector<uint8_t>(frame.size(), 0x31));
  EXPECT_EQ(output, std::vector<uint8_t>(output.size(), 0x32));
  // Restored so that teardown runs on a normal ready instance.
  obj->fMultiReady = true;
  shell::deInstantiate(obj);
}

// When the after-ready hook fails, instantiate returns null, but teardown still runs once, after
// the shell has released its state.
TEST(Lifecycle, FailedSetUpLeavesNothingBehind) {
  seen = Seen{};
  seen.failAfterReady = true;
  EXPECT_EQ(shell::instantiate(kDeliverable, {5, 3, shell::kBitDepth32, 1}), nullptr);
  EXPECT_EQ(seen.teardowns, 1);
  EXPECT_TRUE(seen.shellReleasedAtTeardown);
}

}  // namespace

namespace {

// A record whose two eyes share one buffer is released once, and preparing
// it for a frame gives each eye a zeroed buffer of its own.
TEST(FrameRecords, SharedEyeBufferIsReleasedOnce) {
  // Runs both paths: release straight away, and release after preparing the record for a new
  // frame.
  for (bool prepareFirst : {false, true}) {
    stereo::MultiFrame* record = shell::createEmptyRecord();
    ASSERT_NE(record, nullptr);
    auto* shared = static_cast<uint8_t*>(std::calloc(2 * 2 * 4, 1));
    *record = {stereo::Frames, 4, shared, 2, 2, shared, 2, 2};
    if (prepareFirst) {
      // Preparing for 2 x 2 at 3 bytes gives each eye its own zeroed 12-byte buffer, 2 x 2 x 3, so
      // the shared buffer is no longer held by both eyes.
      ASSERT_TRUE(shell::prepareRecord(*record, 2, 2, 3));
      EXPECT_NE(record->pEye1_FrameData, record->pEye2_FrameData);
      EXPECT_EQ(record->bytesPerPixel, 3);
      EXPECT_EQ(std::vector<uint8_t>(record->pEye2_FrameData, record->pEye2_FrameData + 12), std::vector<uint8_t>(12, 0));
    }
    shell::releaseRecord(record);  // the sanitizer build reports a double release
  }
}

}  // namespace
