#include "shell/steps.h"

#include <algorithm>
#include <cstring>

#include "platform/message.h"
#include "shell/conversion_table.h"
#include "shell/deliverable.h"

namespace shell {

using stereo::ConversionCallback;
using stereo::ConversionParams;
using stereo::Frames;
using stereo::inputLayouts;
using stereo::inputLayoutVariants;
using stereo::kConversionColumns;
using stereo::kConversionRows;
using stereo::layoutIndex;
using stereo::MultiFrame;
using stereo::MultiFrameSet;
using stereo::outputLayouts;
using stereo::outputLayoutVariants;
using stereo::Undefined;

namespace {

constexpr const char* kInputCaption = "Qov_Multi_Input3DConversion";

bool fail(const char* caption, const char* text) {
  platform::showMessage(caption, text);
  return false;
}

// The readiness and frame checks, in the order their messages come.
bool readyForFrame(const PlugObj& obj, const MultiFrameSet* frames) {
  if (!obj.fMultiConvRayReady) return fail(kInputCaption, "frameMultiSupportReady or fMultiConvRayReady == false");
  if (frames == nullptr) return fail(kInputCaption, "fMulti == NULL");
  const MultiFrame* in = obj.processMultiFrameIn1;
  const MultiFrame* out = obj.processMultiFrameOut1;
  if (in == nullptr) return fail(kInputCaption, "processMultiFrameIn1 == NULL");
  if (in->pEye1_FrameData == nullptr) return fail(kInputCaption, "processMultiFrameIn1->pEye1_FrameData == NULL");
  if (in->pEye2_FrameData == nullptr) return fail(kInputCaption, "processMultiFrameIn1->pEye2_FrameData == NULL");
  if (out == nullptr) return fail(kInputCaption, "processMultiFrameOut1 == NULL");
  if (out->pEye1_FrameData == nullptr) return fail(kInputCaption, "processMultiFrameOut1->pEye1_FrameData == NULL");
  if (out->pEye2_FrameData == nullptr) return fail(kInputCaption, "processMultiFrameOut1->pEye2_FrameData == NULL");
  const MultiFrame* hostIn = frames->inCount > 0 ? frames->inFrames[0] : nullptr;
  const MultiFrame* hostOut = frames->outCount > 0 ? frames->outFrames[0] : nullptr;
  if (hostIn == nullptr || hostOut == nullptr || hostIn->pEye1_FrameData == nullptr ||
      hostOut->pEye1_FrameData == nullptr) {
    return fail("Error", "No valid input data present");
  }
  return true;
}

template <std::size_t N>
int firstIndexOf(const std::array<int32_t, N>& list, int32_t code) {
  return static_cast<int>(std::find(list.begin(), list.end(), code) - list.begin());
}

bool switchEyesOut(const PlugObj& obj, float value) {
  return obj.deliverable->identity.switchEyesOut == EyeSwapTest::AboveHalf ? value > 0.5f : value < 0.5f;
}

// Points `record`'s eyes at other buffers for this frame, keeping its own.
void lend(MultiFrame& record, PlugObj::OwnEyes& own, uint8_t* eye1, uint8_t* eye2) {
  if (own.eye1 == nullptr) own = {record.pEye1_FrameData, record.pEye2_FrameData};
  record.pEye1_FrameData = eye1;
  record.pEye2_FrameData = eye2;
}

void giveBack(MultiFrame* record, PlugObj::OwnEyes& own) {
  if (own.eye1 == nullptr) return;
  if (record != nullptr) {
    record->pEye1_FrameData = own.eye1;
    record->pEye2_FrameData = own.eye2;
  }
  own = {nullptr, nullptr};
}

// A Frames input is copied into the effect's input eyes, which it only reads:
// they may be the input record's own buffers, the eyes in the order the copy
// would give them, and the copy then goes onto itself.
void lendInputEyes(PlugObj& obj, const MultiFrame& source, bool swapped) {
  uint8_t* first = swapped ? source.pEye2_FrameData : source.pEye1_FrameData;
  uint8_t* second = swapped ? source.pEye1_FrameData : source.pEye2_FrameData;
  if (first == nullptr || second == nullptr) return;
  lend(*obj.processMultiFrameIn1, obj.lentInput, first, second);
}

// Whether a frame set's input and output records 0 hold frames of the
// instance's pixel size and size, which every buffer of the instance is made
// for. A record without a buffer passes: the readiness checks refuse it with
// their messages.
bool frameSetFitsInstance(const PlugObj& obj, const MultiFrameSet* frames) {
  if (frames == nullptr) return true;
  const int32_t w = obj.frameWidth, h = obj.frameHeight, b = bytesPerPixelForBitDepth(obj.bitDepth);
  const auto fits = [&](const MultiFrame* r) {
    if (r == nullptr || r->pEye1_FrameData == nullptr) return true;
    return r->bytesPerPixel == b && r->eye1Width == w && r->eye1Height == h &&
           (r->pEye2_FrameData == nullptr || (r->eye2Width == w && r->eye2Height == h));
  };
  return fits(frames->inCount > 0 ? frames->inFrames[0] : nullptr) &&
         fits(frames->outCount > 0 ? frames->outFrames[0] : nullptr);
}

bool sameImageSize(const MultiFrame& a, const MultiFrame& b) {
  return a.bytesPerPixel == b.bytesPerPixel && a.eye1Width == b.eye1Width && a.eye1Height == b.eye1Height &&
         a.eye2Width == b.eye2Width && a.eye2Height == b.eye2Height;
}

// Whatever the steps lent goes back when the frame leaves runFrameSteps, by
// any path: a record left pointing at the host's frame would be written
// through after the call.
class LentEyesGuard {
 public:
  explicit LentEyesGuard(PlugObj& obj) : obj_(obj) {}
  ~LentEyesGuard() { returnLentEyes(obj_); }
  LentEyesGuard(const LentEyesGuard&) = delete;
  LentEyesGuard& operator=(const LentEyesGuard&) = delete;

 private:
  PlugObj& obj_;
};

}  // namespace

int runFrameSteps(PlugObj& obj, MultiFrameSet* frames) {
  if (!frameSetFitsInstance(obj, frames)) return -1;
  // Every effect has rules for 3- and 4-byte pixels only.
  const int32_t bytesPerPixel = bytesPerPixelForBitDepth(obj.bitDepth);
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return -1;
  const ParameterSnapshot values = takeParameterSnapshot({obj.paramSlots, obj.deliverable->parameters.size()});
  const LentEyesGuard lent(obj);
  if (convertInputToEyes(obj, frames, values) != 0) return -1;
  lendOutputEyes(obj, frames, values);
  const MultiFrame& in = *obj.processMultiFrameIn1;
  const MultiFrame& out = *obj.processMultiFrameOut1;
  const FrameContext frame{obj.effect,
                           values.all(),
                           {{in.pEye1_FrameData, in.pEye2_FrameData}, {out.pEye1_FrameData, out.pEye2_FrameData}},
                           obj.frameWidth,
                           obj.frameHeight,
                           bytesPerPixel,
                           obj.orientation};
  if (obj.deliverable->hooks.frame(frame) != 0) return -1;
  return convertEyesToOutput(obj, frames, values);
}

void returnLentEyes(PlugObj& obj) {
  giveBack(obj.processMultiFrameIn1, obj.lentInput);
  giveBack(obj.processMultiFrameOut1, obj.lentOutput);
}

int convertInputToEyes(PlugObj& obj, MultiFrameSet* frames, const ParameterSnapshot& values) {
  const StereoIndices stereo = stereoIndices(static_cast<uint32_t>(values.count));
  const float* v = values.value.data();
  obj.inputLayoutIndex = layoutIndex(v[stereo.inputType], kConversionRows);
  obj.outputLayoutIndex = layoutIndex(v[stereo.outputType], kConversionColumns);

  if (!readyForFrame(obj, frames)) return -1;

  // "3D Input Type" 1.0 selects the last entry (Undefined, converted as
  // Frames) rather than failing every frame.
  const int index = std::clamp(obj.inputLayoutIndex, 0, kConversionRows - 1);
  int32_t code = inputLayouts[index];
  if (code == Undefined) code = Frames;
  const int row = firstIndexOf(inputLayouts, code);

  ConversionParams& request = *obj.inputConversionParams;
  request = ConversionParams{};
  request.bytesPerPixel = frames->inFrames[0]->bytesPerPixel;
  request.swapDestinationEyes = v[stereo.switchEyesIn] > 0.5f ? 1 : 0;
  request.alphaFlag = 1;
  request.swapSourceEyes = 0;
  request.sourceFormat = code;
  request.sourceVariant = inputLayoutVariants[row];
  request.sourceFamily = code - request.sourceVariant + 1;

  const bool onLoan = obj.deliverable->hooks.eyesOnLoan;
  if (onLoan && code == Frames && sameImageSize(*frames->inFrames[0], *obj.processMultiFrameIn1)) {
    lendInputEyes(obj, *frames->inFrames[0], request.swapDestinationEyes == 1);
  }
  const ConversionCallback convert = conversionCell(obj, row, 0).conversion;
  if (convert == nullptr || convert(frames->inFrames[0], obj.processMultiFrameIn1, &request) != 0) {
    platform::showMessage(kInputCaption, "No conversion algorithm for this datatype");
    return -1;
  }
  return 0;
}

// A Frames output copies the effect's output eyes into the output record's:
// the effect may write those directly, the first of the record (the host's
// frame while a wrapper runs) in the eye that the copy would take from.
void lendOutputEyes(PlugObj& obj, MultiFrameSet* frames, const ParameterSnapshot& values) {
  if (!obj.deliverable->hooks.eyesOnLoan || frames == nullptr || obj.processMultiFrameOut1 == nullptr) return;
  const int32_t code = outputLayouts[std::clamp(obj.outputLayoutIndex, 0, kConversionColumns - 1)];
  const MultiFrame* destination = frames->outCount > 0 ? frames->outFrames[0] : nullptr;
  if ((code != Frames && code != Undefined) || destination == nullptr ||
      !sameImageSize(*destination, *obj.processMultiFrameOut1)) {
    return;
  }
  uint8_t* first = destination->pEye1_FrameData;
  uint8_t* second = destination->pEye2_FrameData;
  if (first == nullptr || second == nullptr || first == second) return;
  const StereoIndices stereo = stereoIndices(static_cast<uint32_t>(values.count));
  if (switchEyesOut(obj, values.value[stereo.switchEyesOut])) std::swap(first, second);
  lend(*obj.processMultiFrameOut1, obj.lentOutput, first, second);
}

int convertEyesToOutput(PlugObj& obj, MultiFrameSet* frames, const ParameterSnapshot& values) {
  if (frames == nullptr || frames->outCount <= 0 || frames->outFrames[0] == nullptr) return -1;
  // "3D Output Type" 1.0 selects the last entry (Undefined, converted as Frames).
  const int index = std::clamp(obj.outputLayoutIndex, 0, kConversionColumns - 1);
  const int column = firstIndexOf(outputLayouts, outputLayouts[index]);
  const StereoIndices stereo = stereoIndices(static_cast<uint32_t>(values.count));

  ConversionParams& request = *obj.outputConversionParams;
  request.bytesPerPixel = obj.processMultiFrameOut1->bytesPerPixel;
  request.swapSourceEyes = switchEyesOut(obj, values.value[stereo.switchEyesOut]) ? 1 : 0;
  request.alphaFlag = 1;
  request.swapDestinationEyes = 0;
  request.sourceFormat = Frames;
  request.sourceVariant = 0;
  request.destinationVariant = outputLayoutVariants[column];

  const ConversionCallback convert = conversionCell(obj, 0, column).conversion;
  if (convert == nullptr) return -1;
  return convert(obj.processMultiFrameOut1, frames->outFrames[0], &request) == 0 ? 0 : -1;
}

}  // namespace shell
