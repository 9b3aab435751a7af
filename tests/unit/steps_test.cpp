// One frame as the shell runs it around every effect, in-process: the checks
// before the effect, the parameter values it sees, and the conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/message.h"
#include "shell/deliverable.h"
#include "shell/lifecycle.h"
#include "shell/steps.h"
#include "shell/wrappers.h"
#include "tests/support/unit_deliverable.h"

namespace {

using Messages = std::vector<platform::MessageRecorder::Entry>;
constexpr shell::StereoIndices kIdx = testsupport::kUnitStereoIndices;

// What the effect saw of its frames, and what it does in them.
struct EffectLog {
  int runs = 0;
  std::vector<float> values;
  shell::PlugObj* obj = nullptr;
  // Written into the slots from inside the effect, as a host's interface
  // thread could while the frame runs: {index, value}.
  std::vector<std::pair<uint32_t, float>> writesDuringFrame;
};
EffectLog effectLog;

int loggingEffect(const shell::FrameContext& frame) {
  ++effectLog.runs;
  effectLog.values.assign(frame.values.begin(), frame.values.end());
  for (auto [index, value] : effectLog.writesDuringFrame) effectLog.obj->paramSlots[index].value = value;
  return testsupport::copyEyes(frame);
}

constexpr shell::Deliverable kDeliverable{testsupport::kUnitIdentity, testsupport::kUnitParameters,
                                          {.frame = loggingEffect, .takesFrameSet = true}};

// An effect that may be lent the records' eyes, and that throws when asked
// to: none in the product does, but a throw must not leave a record pointing
// at buffers that are not its own (the host's frame among them).
struct LendingLog {
  bool throwInFrame = false;
  shell::Eyes seen{};
};
LendingLog lendingLog;

int lendingEffect(const shell::FrameContext& frame) {
  lendingLog.seen = frame.eyes;
  if (lendingLog.throwInFrame) throw std::runtime_error("the effect failed");
  return testsupport::copyEyes(frame);
}

constexpr shell::Deliverable kLendingDeliverable{testsupport::kUnitIdentity, testsupport::kUnitParameters,
                                                 {.frame = lendingEffect, .takesFrameSet = true, .eyesOnLoan = true}};
constexpr int W = 6, H = 4;

struct Instance {
  shell::PlugObj* obj;
  std::vector<uint8_t> frame = std::vector<uint8_t>(W * H * 4, 40);
  explicit Instance(const shell::Deliverable& deliverable = kDeliverable)
      : obj(shell::instantiate(deliverable, {W, H, shell::kBitDepth32, 1})) {
    effectLog = EffectLog{};
    effectLog.obj = obj;
    lendingLog = LendingLog{};
  }
  ~Instance() { shell::deInstantiate(obj); }
  void set(uint32_t index, float value) { obj->paramSlots[index].value = value; }
  // A frame through the in-place wrapper, which also leaves the instance's
  // frame set loaded as the steps expect it.
  void load() {
    std::vector<uint8_t> copy = frame;
    ASSERT_EQ(shell::processFrame(*obj, copy.data()), 0u);
    effectLog.runs = 0;
  }
  int run() { return shell::runFrameSteps(*obj, obj->fMulti); }
};

TEST(Steps, LayoutIndexRoundsTheProductToSinglePrecision) {
  struct Case {
    float value;
    int32_t listSize, index;
  };
  // Products that truncate alike in any precision.
  const Case plain[] = {{0.65f, 10, 6},  {0.15f, 10, 1},  {0.95f, 10, 9},  {1.0f, 10, 10},
                        {0.03f, 49, 1},  {0.2f, 49, 9},   {0.85f, 49, 41}, {0.99f, 49, 48},
                        {1.0f, 49, 49},  {0.0f, 49, 0},   {std::nextafter(0.7f, 0.0f), 10, 6}};
  // The float nearest k / listSize lies below it: the exact product falls
  // short of k, and only its rounding to single precision reaches k.
  const Case roundedUp[] = {{0.7f, 10, 7},        {0.9f, 10, 9},         {1.0f / 49, 49, 1},
                            {25.0f / 49, 49, 25}, {32.0f / 49, 49, 32}, {45.0f / 49, 49, 45}};
  for (const Case& c : plain) EXPECT_EQ(stereo::layoutIndex(c.value, c.listSize), c.index) << c.value;
  for (const Case& c : roundedUp) {
    SCOPED_TRACE(::testing::Message() << c.value << " of " << c.listSize);
    ASSERT_LT(static_cast<double>(c.listSize) * static_cast<double>(c.value), c.index) << "a case that tells";
    EXPECT_EQ(stereo::layoutIndex(c.value, c.listSize), c.index);
  }
}

TEST(Steps, ChecksReportInOrderAndStopTheFrame) {
  struct Case {
    const char* text;
    void (*breakIt)(shell::PlugObj&);
  };
  const Case cases[] = {
      {"frameMultiSupportReady or fMultiConvRayReady == false", [](shell::PlugObj& o) { o.fMultiConvRayReady = false; }},
      {"processMultiFrameIn1 == NULL", [](shell::PlugObj& o) { o.processMultiFrameIn1 = nullptr; }},
      {"processMultiFrameIn1->pEye1_FrameData == NULL", [](shell::PlugObj& o) { o.processMultiFrameIn1->pEye1_FrameData = nullptr; }},
      {"processMultiFrameIn1->pEye2_FrameData == NULL", [](shell::PlugObj& o) { o.processMultiFrameIn1->pEye2_FrameData = nullptr; }},
      {"processMultiFrameOut1 == NULL", [](shell::PlugObj& o) { o.processMultiFrameOut1 = nullptr; }},
      {"processMultiFrameOut1->pEye1_FrameData == NULL", [](shell::PlugObj& o) { o.processMultiFrameOut1->pEye1_FrameData = nullptr; }},
      {"processMultiFrameOut1->pEye2_FrameData == NULL", [](shell::PlugObj& o) { o.processMultiFrameOut1->pEye2_FrameData = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Instance inst;
    inst.load();
    // Keep the pieces the case takes away, to put them back for teardown.
    stereo::MultiFrame in = *inst.obj->processMultiFrameIn1, out = *inst.obj->processMultiFrameOut1;
    stereo::MultiFrame* inRecord = inst.obj->processMultiFrameIn1;
    stereo::MultiFrame* outRecord = inst.obj->processMultiFrameOut1;
    c.breakIt(*inst.obj);
    platform::MessageRecorder recorder;
    EXPECT_EQ(inst.run(), -1);
    EXPECT_EQ(effectLog.runs, 0);
    EXPECT_EQ(recorder.messages(), (Messages{{"Qov_Multi_Input3DConversion", c.text}}));
    *inRecord = in;
    *outRecord = out;
    inst.obj->processMultiFrameIn1 = inRecord;
    inst.obj->processMultiFrameOut1 = outRecord;
    inst.obj->fMultiConvRayReady = true;
  }
  Instance inst;
  platform::MessageRecorder recorder;
  EXPECT_EQ(shell::runFrameSteps(*inst.obj, nullptr), -1);
  EXPECT_EQ(inst.run(), -1) << "counts still 0";
  EXPECT_EQ(effectLog.runs, 0);
  EXPECT_EQ(recorder.messages(), (Messages{{"Qov_Multi_Input3DConversion", "fMulti == NULL"},
                                           {"Error", "No valid input data present"}}));
}

TEST(Steps, ClampIndicesAndRequests) {
  Instance inst;
  inst.load();
  inst.set(kIdx.inputType, 1.7f);
  inst.set(kIdx.outputType, -0.2f);
  inst.set(kIdx.switchEyesIn, 0.51f);
  *inst.obj->inputConversionParams = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  *inst.obj->outputConversionParams = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  ASSERT_EQ(inst.run(), 0);
  EXPECT_EQ(inst.obj->param(kIdx.inputType), 1.0f);
  EXPECT_EQ(inst.obj->param(kIdx.outputType), 0.0f);
  // 1.0 names the last entry of the list instead of failing the frame.
  EXPECT_EQ(inst.obj->inputLayoutIndex, 10);
  const stereo::ConversionParams& in = *inst.obj->inputConversionParams;
  EXPECT_EQ(in.bytesPerPixel, 4);
  EXPECT_EQ(in.swapDestinationEyes, 1);
  EXPECT_EQ(in.alphaFlag, 1);
  EXPECT_EQ(in.swapSourceEyes, 0);
  EXPECT_EQ(in.sourceFormat, 1001);
  EXPECT_EQ(in.sourceVariant, 0);
  EXPECT_EQ(in.sourceFamily, 1002);  // code - variant + 1; only the glasses row reads it
  EXPECT_EQ(in.destinationVariant, 0);
  EXPECT_EQ(in.destinationFamily, 0);
  const stereo::ConversionParams& out = *inst.obj->outputConversionParams;
  EXPECT_EQ(out.swapSourceEyes, 0);
  EXPECT_EQ(out.swapDestinationEyes, 0);
  EXPECT_EQ(out.sourceFormat, 1001);
  EXPECT_EQ(out.destinationVariant, 0);
  EXPECT_EQ(out.sourceFamily, 7) << "words the output step does not write keep their value";
  EXPECT_EQ(out.destinationFamily, 7);

  inst.set(kIdx.inputType, 0.65f);  // red-cyan
  inst.set(kIdx.outputType, 1.0f);
  ASSERT_EQ(inst.run(), 0);
  EXPECT_EQ(in.sourceFormat, 1018);
  EXPECT_EQ(in.sourceVariant, 1);
  EXPECT_EQ(in.sourceFamily, 1018);
  EXPECT_EQ(inst.obj->outputLayoutIndex, 49);
}

// The input step converts, lending the input eyes where a Frames copy would
// go onto itself, and lends nothing else; the output eyes are lent by their
// own step, in the order "Switch Eyes Out" asks, and both come back.
TEST(Steps, OutputEyesAreLentByTheirOwnStep) {
  for (const auto& [switchEyesOut, swapped] : {std::pair{0.0f, false}, std::pair{1.0f, true}}) {
    SCOPED_TRACE(switchEyesOut);
    Instance inst(kLendingDeliverable);
    inst.load();
    inst.set(kIdx.switchEyesOut, switchEyesOut);
    shell::PlugObj& obj = *inst.obj;
    const stereo::MultiFrame ownIn = *obj.processMultiFrameIn1, ownOut = *obj.processMultiFrameOut1;
    const stereo::MultiFrame& source = *obj.fMulti->inFrames[0];
    const stereo::MultiFrame& destination = *obj.fMulti->outFrames[0];
    const shell::ParameterSnapshot values =
        shell::takeParameterSnapshot({obj.paramSlots, testsupport::kUnitParameters.size()});

    ASSERT_EQ(shell::convertInputToEyes(obj, obj.fMulti, values), 0);
    EXPECT_EQ(obj.processMultiFrameIn1->pEye1_FrameData, source.pEye1_FrameData);
    EXPECT_EQ(obj.processMultiFrameOut1->pEye1_FrameData, ownOut.pEye1_FrameData);
    EXPECT_EQ(obj.processMultiFrameOut1->pEye2_FrameData, ownOut.pEye2_FrameData);

    shell::lendOutputEyes(obj, obj.fMulti, values);
    EXPECT_EQ(obj.processMultiFrameOut1->pEye1_FrameData,
              swapped ? destination.pEye2_FrameData : destination.pEye1_FrameData);
    EXPECT_EQ(obj.processMultiFrameOut1->pEye2_FrameData,
              swapped ? destination.pEye1_FrameData : destination.pEye2_FrameData);

    shell::returnLentEyes(obj);
    EXPECT_EQ(obj.processMultiFrameIn1->pEye1_FrameData, ownIn.pEye1_FrameData);
    EXPECT_EQ(obj.processMultiFrameIn1->pEye2_FrameData, ownIn.pEye2_FrameData);
    EXPECT_EQ(obj.processMultiFrameOut1->pEye1_FrameData, ownOut.pEye1_FrameData);
    EXPECT_EQ(obj.processMultiFrameOut1->pEye2_FrameData, ownOut.pEye2_FrameData);
  }
}

TEST(Steps, LentEyesComeBackWhenTheEffectThrows) {
  Instance inst(kLendingDeliverable);
  inst.load();
  shell::PlugObj& obj = *inst.obj;
  const stereo::MultiFrame ownIn = *obj.processMultiFrameIn1, ownOut = *obj.processMultiFrameOut1;
  lendingLog.throwInFrame = true;
  EXPECT_THROW(static_cast<void>(shell::runFrameSteps(obj, obj.fMulti)), std::runtime_error);
  // The effect was lent both records' eyes ...
  EXPECT_EQ(lendingLog.seen.input[0], obj.fMulti->inFrames[0]->pEye1_FrameData);
  EXPECT_EQ(lendingLog.seen.output[0], obj.fMulti->outFrames[0]->pEye1_FrameData);
  // ... and the records hold their own again.
  EXPECT_EQ(obj.processMultiFrameIn1->pEye1_FrameData, ownIn.pEye1_FrameData);
  EXPECT_EQ(obj.processMultiFrameIn1->pEye2_FrameData, ownIn.pEye2_FrameData);
  EXPECT_EQ(obj.processMultiFrameOut1->pEye1_FrameData, ownOut.pEye1_FrameData);
  EXPECT_EQ(obj.processMultiFrameOut1->pEye2_FrameData, ownOut.pEye2_FrameData);
  EXPECT_EQ(obj.lentInput.eye1, nullptr);
  EXPECT_EQ(obj.lentOutput.eye1, nullptr);
}

TEST(Steps, FailedInputConversionStopsBeforeTheEffect) {
  Instance inst;
  inst.load();
  stereo::MultiFrame& source = *inst.obj->fMulti->inFrames[0];
  source.bytesPerPixel = 2;
  inst.obj->processMultiFrameIn1->bytesPerPixel = 2;
  platform::MessageRecorder recorder;
  const shell::ParameterSnapshot values =
      shell::takeParameterSnapshot({inst.obj->paramSlots, testsupport::kUnitParameters.size()});
  EXPECT_EQ(shell::convertInputToEyes(*inst.obj, inst.obj->fMulti, values), -1);
  EXPECT_EQ(recorder.messages(),
            (Messages{{"copyFromFramesToFrames Error.", "No support unless 24bit or 32bit pixeldata for this function."},
                      {"frameMultiConversion_3D_FramesToFrames Error converting from Frames to Frames (Eyes to eyes).",
                       "Conversion failed!"},
                      {"Qov_Multi_Input3DConversion", "No conversion algorithm for this datatype"}}));
  source.bytesPerPixel = 4;
  inst.obj->processMultiFrameIn1->bytesPerPixel = 4;
}

// A frame set that does not fit the instance, or a pixel size no effect has
// a rule for, stops the frame before anything of it runs: the effect, the
// conversions and the parameter clamp.
TEST(Steps, RefusedBeforeAnyStepRuns) {
  struct Case {
    const char* name;
    void (*breakIt)(shell::PlugObj&);
    void (*mend)(shell::PlugObj&);
  };
  const Case cases[] = {
      {"input record of another width", [](shell::PlugObj& o) { o.fMulti->inFrames[0]->eye1Width = W + 1; },
       [](shell::PlugObj& o) { o.fMulti->inFrames[0]->eye1Width = W; }},
      {"output record of another pixel size", [](shell::PlugObj& o) { o.fMulti->outFrames[0]->bytesPerPixel = 3; },
       [](shell::PlugObj& o) { o.fMulti->outFrames[0]->bytesPerPixel = 4; }},
      // A set that fits an instance of 2-byte pixels, which none is.
      {"2-byte pixels",
       [](shell::PlugObj& o) {
         o.bitDepth = shell::kBitDepth16;
         o.fMulti->inFrames[0]->bytesPerPixel = o.fMulti->outFrames[0]->bytesPerPixel = 2;
       },
       [](shell::PlugObj& o) {
         o.bitDepth = shell::kBitDepth32;
         o.fMulti->inFrames[0]->bytesPerPixel = o.fMulti->outFrames[0]->bytesPerPixel = 4;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instance inst;
    inst.load();
    inst.set(kIdx.ctrXLeftEye, 3.0f);
    c.breakIt(*inst.obj);
    platform::MessageRecorder recorder;
    EXPECT_EQ(inst.run(), -1);
    EXPECT_EQ(effectLog.runs, 0);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(inst.obj->param(kIdx.ctrXLeftEye), 3.0f);
    c.mend(*inst.obj);
  }
}

// The effect and both conversions see the values the slots held when the
// frame started, clamped; a value set while the frame runs waits for the
// next frame and is neither lost nor clamped away meanwhile.
TEST(Steps, ParameterValuesAreFixedForTheFrame) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Instance inst;
  inst.load();
  for (int x = 0; x < W; ++x) inst.frame[std::size_t(x) * 4] = static_cast<uint8_t>(x);  // a row to tell sides apart
  inst.set(kIdx.inputType, nan);
  inst.set(kIdx.outputType, -inf);
  inst.set(kIdx.ctrXLeftEye, 1e30f);
  inst.set(kIdx.ctrXRightEye, -0.0f);
  inst.set(kIdx.switchEyesOut, 1.01f);
  effectLog.writesDuringFrame = {{kIdx.outputType, 1.0f / 49 + 0.001f},  // side by side
                                 {kIdx.ctrXLeftEye, -0.25f},
                                 {kIdx.switchEyesIn, 0.75f}};
  std::vector<uint8_t> host = inst.frame;
  ASSERT_EQ(shell::processFrame(*inst.obj, host.data()), 0u);
  EXPECT_EQ(effectLog.values, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(std::signbit(effectLog.values[3]) == false);
  EXPECT_EQ(host, inst.frame) << "the output conversion took Frames, the value the frame started with";
  // What the host reads back: the frame's clamped values, and its own writes.
  EXPECT_EQ(inst.obj->param(kIdx.inputType), 0.0f);
  EXPECT_EQ(inst.obj->param(kIdx.outputType), 1.0f / 49 + 0.001f);
  EXPECT_EQ(inst.obj->param(kIdx.ctrXLeftEye), -0.25f);
  EXPECT_EQ(inst.obj->param(kIdx.switchEyesIn), 0.75f);
  EXPECT_EQ(inst.obj->param(kIdx.switchEyesOut), 1.0f);

  // The next frame takes them: side by side, eyes swapped on the way in.
  effectLog.writesDuringFrame.clear();
  ASSERT_EQ(shell::processFrame(*inst.obj, host.data()), 0u);
  EXPECT_EQ(effectLog.values[kIdx.outputType], 1.0f / 49 + 0.001f);
  EXPECT_EQ(effectLog.values[kIdx.ctrXLeftEye], 0.0f);
  EXPECT_EQ(inst.obj->param(kIdx.ctrXLeftEye), 0.0f);
  EXPECT_EQ(inst.obj->outputLayoutIndex, 1);
  EXPECT_NE(host, inst.frame);
}

// A failed output conversion fails the frame after its message: the
// in-place wrapper leaves the host frame as it was, the copying one fills
// its output with zeros.
TEST(Steps, FailedOutputConversionFailsTheFrame) {
  for (const auto& [value, caption] :
       {std::pair{0.0f, "FramesToFrames Error converting from Frames to Frames (Eyes to eyes)."},
        std::pair{0.03f, "FramesToSideBySide Error converting from Frames (Eyes) to SideBySide."},
        std::pair{16.5f / 49, "FramesToRedCyan Error converting from Frames (Eyes) to RedCyan."}}) {
    SCOPED_TRACE(caption);
    Instance inst;
    for (std::size_t i = 0; i < inst.frame.size(); ++i) inst.frame[i] = static_cast<uint8_t>(i * 7);
    inst.set(kIdx.outputType, value);
    // A second eye that claims no pixels, which every routine refuses.
    inst.obj->processMultiFrameOut1->eye2Height = 0;
    platform::MessageRecorder recorder;
    std::vector<uint8_t> inPlace = inst.frame;
    EXPECT_EQ(shell::processFrame(*inst.obj, inPlace.data()), shell::kFailure);
    EXPECT_EQ(inPlace, inst.frame);
    std::vector<uint8_t> copied(inst.frame.size(), 0x77);
    void* inputs[] = {inst.frame.data()};
    EXPECT_EQ(shell::processFrameCopy(*inst.obj, {1, inputs, copied.data()}), shell::kFailure);
    EXPECT_EQ(copied, std::vector<uint8_t>(inst.frame.size(), 0));
    EXPECT_EQ(effectLog.runs, 2);
    ASSERT_FALSE(recorder.messages().empty());
    EXPECT_EQ(recorder.messages().back(),
              (platform::MessageRecorder::Entry{std::string("frameMultiConversion_3D_") + caption, "Conversion failed!"}));
    inst.obj->processMultiFrameOut1->eye2Height = H;
  }
}

}  // namespace
