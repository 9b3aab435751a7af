#include "shell/lifecycle.h"

#include <new>

#include "platform/message.h"
#include "shell/identity.h"

namespace shell {
namespace {

constexpr const char* kNotReadyText =
    "pPlugObj->fMultiReady is false, setup for processing hasn't been done.";

int32_t layoutIndex(float value, int32_t listSize) {
  // The product is rounded to single precision before truncation: 10 x 0.7f is 7.
  return static_cast<int32_t>(static_cast<float>(listSize) * value);
}

// Width and height are signed 32-bit fields of the instance; the frame's byte
// count must not overflow 64 bits.
bool frameSizeAcceptable(const VideoInfoStruct& video, int32_t bytesPerPixel) {
  constexpr uint64_t kMaxDimension = 0x7FFFFFFFu;
  if (video.frameWidth == 0 || video.frameHeight == 0) return false;
  if (video.frameWidth > kMaxDimension || video.frameHeight > kMaxDimension) return false;
  uint64_t bytes = 0;
  return !__builtin_mul_overflow(static_cast<uint64_t>(video.frameWidth), video.frameHeight, &bytes) &&
         !__builtin_mul_overflow(bytes, static_cast<uint64_t>(bytesPerPixel), &bytes);
}

int runPerFrameRoutine(PlugObj& obj, stereo::MultiFrameSet* frames) {
  const EffectHooks& hooks = obj.deliverable->hooks;
  if (hooks.processFrameMultiWithSet != nullptr) return hooks.processFrameMultiWithSet(obj, frames);
  return hooks.processFrameMulti(obj);
}

}  // namespace

void clampParameters(PlugObj& obj) {
  const std::size_t count = obj.deliverable->parameters.size();
  for (std::size_t i = 0; i < count; ++i) obj.paramSlots[i].value = clampParameter(obj.paramSlots[i].value);
}

PlugObj* instantiate(const Deliverable& deliverable, const VideoInfoStruct& video) {
  if (video.bitDepth != kBitDepth24 && video.bitDepth != kBitDepth32) return nullptr;
  if (!frameSizeAcceptable(video, bytesPerPixelForBitDepth(static_cast<int32_t>(video.bitDepth)))) {
    return nullptr;
  }
  auto* obj = new (std::nothrow) PlugObj{};
  if (obj == nullptr) return nullptr;
  obj->deliverable = &deliverable;
  obj->fMultiReady = false;
  obj->frameWidth = static_cast<int32_t>(video.frameWidth);
  obj->frameHeight = static_cast<int32_t>(video.frameHeight);
  obj->bitDepth = static_cast<int32_t>(video.bitDepth);
  obj->orientation = static_cast<int32_t>(video.orientation);

  const EffectHooks& hooks = deliverable.hooks;
  if (hooks.setupBeforeSlots != nullptr && hooks.setupBeforeSlots(*obj) != 0) {
    deInstantiate(obj);
    return nullptr;
  }
  for (std::size_t i = 0; i < deliverable.parameters.size(); ++i) {
    obj->paramSlots[i].value = deliverable.parameters[i].defaultValue;
  }
  const StereoIndices stereo = stereoIndices(deliverable.identity.parameterCount);
  obj->inputLayoutIndex = layoutIndex(obj->param(stereo.inputType), stereo::kConversionRows);
  obj->outputLayoutIndex = layoutIndex(obj->param(stereo.outputType), stereo::kConversionColumns);
  obj->fMultiConvRayReady = false;

  obj->fMultiReady = true;
  if (hooks.setupAfterReady != nullptr && hooks.setupAfterReady(*obj) != 0) {
    deInstantiate(obj);
    return nullptr;
  }
  return obj;
}

void deInstantiate(PlugObj* obj) {
  if (obj == nullptr) return;
  obj->fMultiReady = false;
  if (obj->deliverable->hooks.teardown != nullptr) obj->deliverable->hooks.teardown(*obj);
  delete obj;
}

uint32_t processFrame(PlugObj& obj, void* frame) {
  if (!obj.fMultiReady) {
    platform::showMessage("processFrame Error.", kNotReadyText);
    return kFailure;
  }
  if (frame == nullptr) return kFailure;
  clampParameters(obj);
  return runPerFrameRoutine(obj, obj.fMulti) == 0 ? 0u : kFailure;
}

uint32_t processFrameCopy(PlugObj& obj, const ProcessFrameCopyStruct& frames) {
  if (!obj.fMultiReady) {
    platform::showMessage("processFrameCopy Error.", kNotReadyText);
    return kFailure;
  }
  if (frames.numInputFrames == 0 || frames.inputFrames == nullptr ||
      frames.inputFrames[0] == nullptr || frames.outputFrame == nullptr) {
    return kFailure;
  }
  clampParameters(obj);
  return runPerFrameRoutine(obj, obj.fMulti) == 0 ? 0u : kFailure;
}

uint32_t processFrameAgain(PlugObj& obj, void* /*input*/) {
  return runPerFrameRoutine(obj, obj.fMulti) == 0 ? 0u : kFailure;
}

}  // namespace shell
