// The per-frame conversion steps around every effect, in-process.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/message.h"
#include "shell/deliverable.h"
#include "shell/frame_records.h"
#include "shell/lifecycle.h"
#include "stereo/steps.h"
#include "tests/support/unit_deliverable.h"

namespace {

using Messages = std::vector<platform::MessageRecorder::Entry>;

int effectRuns = 0;
int countingEffect(shell::PlugObj& obj) {
  if (stereo::convertInputToEyes(obj, obj.fMulti) != 0) return -1;
  ++effectRuns;
  return stereo::convertEyesToOutput(obj, obj.fMulti);
}

constexpr shell::Deliverable kDeliverable{testsupport::kUnitIdentity, testsupport::kUnitParameters,
                                          {.processFrameMulti = countingEffect}};
constexpr shell::StereoIndices kIdx = testsupport::kUnitStereoIndices;
constexpr int W = 6, H = 4;

struct Instance {
  shell::PlugObj* obj = shell::instantiate(kDeliverable, {W, H, shell::kBitDepth32, 1});
  std::vector<uint8_t> frame = std::vector<uint8_t>(W * H * 4, 40);
  ~Instance() { shell::deInstantiate(obj); }
  void set(uint32_t index, float value) { obj->paramSlots[index].value = value; }
  // What a frame wrapper leaves before it calls the per-frame routine.
  void load() {
    obj->fMulti->inCount = obj->fMulti->outCount = 1;
    ASSERT_TRUE(shell::loadRecord(*obj->fMulti->inFrames[0], frame.data(), W, H, 4));
    ASSERT_TRUE(shell::loadRecord(*obj->fMulti->outFrames[0], frame.data(), W, H, 4));
  }
};

TEST(Steps, LayoutIndexRoundsTheProductToSinglePrecision) {
  const struct {
    float value;
    int32_t listSize, index;
  } cases[] = {{0.7f, 10, 7},   {0.9f, 10, 9},   {0.65f, 10, 6},  {0.15f, 10, 1},  {0.95f, 10, 9},
               {1.0f, 10, 10},  {0.03f, 49, 1},  {0.2f, 49, 9},   {0.85f, 49, 41}, {0.99f, 49, 48},
               {1.0f, 49, 49},  {0.0f, 49, 0}};
  for (const auto& c : cases) EXPECT_EQ(stereo::layoutIndex(c.value, c.listSize), c.index) << c.value;
  // In double precision 10 x 0.7f would give 6.
  EXPECT_EQ(static_cast<int>(10.0 * static_cast<double>(0.7f)), 6);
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
    effectRuns = 0;
    platform::MessageRecorder recorder;
    EXPECT_EQ(countingEffect(*inst.obj), -1);
    EXPECT_EQ(effectRuns, 0);
    EXPECT_EQ(recorder.messages(), (Messages{{"Qov_Multi_Input3DConversion", c.text}}));
    *inRecord = in;
    *outRecord = out;
    inst.obj->processMultiFrameIn1 = inRecord;
    inst.obj->processMultiFrameOut1 = outRecord;
    inst.obj->fMultiConvRayReady = true;
  }
  Instance inst;
  platform::MessageRecorder recorder;
  EXPECT_EQ(stereo::convertInputToEyes(*inst.obj, nullptr), -1);
  EXPECT_EQ(stereo::convertInputToEyes(*inst.obj, inst.obj->fMulti), -1) << "counts still 0";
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
  ASSERT_EQ(countingEffect(*inst.obj), 0);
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
  ASSERT_EQ(countingEffect(*inst.obj), 0);
  EXPECT_EQ(in.sourceFormat, 1018);
  EXPECT_EQ(in.sourceVariant, 1);
  EXPECT_EQ(in.sourceFamily, 1018);
  EXPECT_EQ(inst.obj->outputLayoutIndex, 49);
}

TEST(Steps, FailedInputConversionStopsBeforeTheEffect) {
  Instance inst;
  inst.load();
  inst.obj->fMulti->inFrames[0]->bytesPerPixel = 2;
  inst.obj->processMultiFrameIn1->bytesPerPixel = 2;
  effectRuns = 0;
  platform::MessageRecorder recorder;
  EXPECT_EQ(countingEffect(*inst.obj), -1);
  EXPECT_EQ(effectRuns, 0);
  EXPECT_EQ(recorder.messages(),
            (Messages{{"copyFromFramesToFrames Error.", "No support unless 24bit or 32bit pixeldata for this function."},
                      {"frameMultiConversion_3D_FramesToFrames Error converting from Frames to Frames (Eyes to eyes).",
                       "Conversion failed!"},
                      {"Qov_Multi_Input3DConversion", "No conversion algorithm for this datatype"}}));
  inst.obj->fMulti->inFrames[0]->bytesPerPixel = 4;
  inst.obj->processMultiFrameIn1->bytesPerPixel = 4;
}

}  // namespace
