/*
 * Builds an instance from a deliverable and the host's video description, and takes it apart
 * again. instantiate checks the video first. It then runs in a fixed order: setupBeforeSlots,
 * default parameter values, layout indices, frame records and frame set, conversion parameters and
 * table, then setupAfterReady. Any failure after the video check goes through deInstantiate, which
 * releases whatever exists and runs the teardown hook last.
 */
#include "shell/lifecycle.h"

#include "platform/buffer.h"
#include "shell/conversion_table.h"
#include "shell/frame_records.h"
#include "shell/identity.h"
#include "shell/steps.h"

namespace shell {
namespace {

// Width and height are signed 32-bit fields of the instance, and every byte
// count of a frame is a signed 64-bit number.
bool frameSizeAcceptable(const VideoInfoStruct& video, int32_t bytesPerPixel) {
  // The largest value an int32_t field holds. For example, a 1920 x 1080 frame at 4 bytes per
  // pixel gives 8294400 bytes, well inside the signed 64-bit count.
  constexpr uint32_t kMaxDimension = 0x7FFFFFFFu;
  if (video.frameWidth == 0 || video.frameHeight == 0) return false;
  if (video.frameWidth > kMaxDimension || video.frameHeight > kMaxDimension) return false;
  return platform::byteCount(video.frameWidth, video.frameHeight, bytesPerPixel) >= 0;
}

int32_t bytesPerPixel(const PlugObj& obj) { return bytesPerPixelForBitDepth(obj.bitDepth); }

}  // namespace

PlugObj* instantiate(const Deliverable& deliverable, const VideoInfoStruct& video) {
  auto* obj = platform::create<PlugObj>();
  if (obj == nullptr) return nullptr;
  // Set before any failure path, since deInstantiate reaches the teardown hook through it.
  obj->deliverable = &deliverable;
  obj->fMultiReady = false;
  obj->frameWidth = static_cast<int32_t>(video.frameWidth);
  obj->frameHeight = static_cast<int32_t>(video.frameHeight);
  obj->bitDepth = static_cast<int32_t>(video.bitDepth);
  obj->orientation = static_cast<int32_t>(video.orientation);
  // Only 24-bit and 32-bit video is accepted. No hook has run yet, so the object is destroyed
  // directly rather than through deInstantiate.
  if ((video.bitDepth != kBitDepth24 && video.bitDepth != kBitDepth32) ||
      !frameSizeAcceptable(video, bytesPerPixel(*obj))) {
    platform::destroy(obj);
    return nullptr;
  }

  const EffectHooks& hooks = deliverable.hooks;
  const auto abandon = [obj] {
    deInstantiate(obj);
    return nullptr;
  };
  if (hooks.setupBeforeSlots != nullptr && hooks.setupBeforeSlots(*obj) != 0) return abandon();

  for (std::size_t i = 0; i < deliverable.parameters.size(); ++i) {
    obj->paramSlots[i].value.store(deliverable.parameters[i].defaultValue, std::memory_order_relaxed);
  }
  const StereoIndices stereo = stereoIndices(deliverable.identity.parameterCount);
  // Both layout indices are read back from the slots just filled with the default input and output
  // types.
  obj->inputLayoutIndex = stereo::layoutIndex(obj->param(stereo.inputType), stereo::kConversionRows);
  obj->outputLayoutIndex = stereo::layoutIndex(obj->param(stereo.outputType), stereo::kConversionColumns);
  obj->fMultiConvRayReady = false;

  const int32_t w = obj->frameWidth, h = obj->frameHeight, b = bytesPerPixel(*obj);
  obj->processMultiFrameIn1 = createFramesRecord(w, h, b);
  obj->processMultiFrameOut1 = createFramesRecord(w, h, b);
  obj->fMulti = createFrameSet();
  obj->inputConversionParams = platform::create<stereo::ConversionParams>();
  obj->outputConversionParams = platform::create<stereo::ConversionParams>();
  if (obj->processMultiFrameIn1 == nullptr || obj->processMultiFrameOut1 == nullptr || obj->fMulti == nullptr ||
      obj->inputConversionParams == nullptr || obj->outputConversionParams == nullptr ||
      buildConversionTable(*obj) != 0) {
    return abandon();
  }
  obj->fMultiReady = true;

  if (hooks.setupAfterReady != nullptr && hooks.setupAfterReady(*obj) != 0) return abandon();
  return obj;
}

// Releases whatever exists, so a partly built instance goes the same way.
void deInstantiate(PlugObj* obj) {
  if (obj == nullptr) return;
  // Lent eye buffers go back to their records first, so the releases below free each record's own
  // buffers rather than those lent for a frame.
  returnLentEyes(*obj);
  releaseFrameSet(obj->fMulti);
  obj->fMulti = nullptr;
  obj->fMultiReady = false;
  releaseRecord(obj->processMultiFrameIn1);
  releaseRecord(obj->processMultiFrameOut1);
  obj->processMultiFrameIn1 = nullptr;
  obj->processMultiFrameOut1 = nullptr;
  // The conversion table is reset only when it exists, and before its array is destroyed.
  if (obj->fMultiConvRay != nullptr) resetConversionTable(*obj);
  platform::destroyArray(obj->fMultiConvRay);
  obj->fMultiConvRay = nullptr;
  platform::destroy(obj->inputConversionParams);
  platform::destroy(obj->outputConversionParams);
  obj->inputConversionParams = nullptr;
  obj->outputConversionParams = nullptr;
  // The effect's teardown runs after every shell part is released and before the object itself.
  if (obj->deliverable->hooks.teardown != nullptr) obj->deliverable->hooks.teardown(*obj);
  platform::destroy(obj);
}

}  // namespace shell
