/*
 * Builds, reshapes and frees the stereo::MultiFrame records and the frame set an instance holds.
 * Every buffer comes from takeBuffer and goes back through destroyArray. A record whose two eye
 * pointers are equal shares one buffer, and every release path checks for this so that buffer is
 * freed once. prepareRecord and prepareOneImageRecord reshape a record in place, reusing buffers
 * that still fit; if they fail, they leave the record empty.
 */
#include "shell/frame_records.h"

#include <cstddef>
#include <cstring>

#include "platform/buffer.h"

namespace shell {
namespace {

int64_t frameBytes(int32_t width, int32_t height, int32_t bytesPerPixel) {
  // Non-positive sizes give 0 without reaching byteCount; a byte count that cannot be formed comes
  // back negative, and takeBuffer turns that into null.
  if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return 0;
  return platform::byteCount(width, height, bytesPerPixel);
}

// Owned by the record from here on and released with destroyArray; null for a
// count that cannot be formed.
uint8_t* takeBuffer(int64_t bytes) {
  return bytes < 0 ? nullptr : platform::createArray<uint8_t>(static_cast<std::size_t>(bytes));
}

void releaseEyeBuffers(stereo::MultiFrame& record) {
  // A buffer both eyes share is freed once, through eye 1.
  if (record.pEye2_FrameData != record.pEye1_FrameData) platform::destroyArray(record.pEye2_FrameData);
  platform::destroyArray(record.pEye1_FrameData);
  record.pEye1_FrameData = nullptr;
  record.pEye2_FrameData = nullptr;
}

// One eye: keep its buffer when size and pixel size match, else replace it.
bool prepareEye(uint8_t*& buffer, int32_t& eyeWidth, int32_t& eyeHeight, int32_t previousBytesPerPixel,
                uint8_t* otherEye, int32_t width, int32_t height, int32_t bytesPerPixel) {
  const bool keep = buffer != nullptr && buffer != otherEye && eyeWidth == width && eyeHeight == height &&
                    previousBytesPerPixel == bytesPerPixel;
  if (!keep) {
    // A shared buffer stays with the other eye. For example, a one-image record prepared at the
    // same size gives eye 1 a new buffer, and eye 2 keeps the old shared one.
    if (buffer != otherEye) platform::destroyArray(buffer);
    buffer = takeBuffer(frameBytes(width, height, bytesPerPixel));
    if (buffer == nullptr) return false;
  }
  eyeWidth = width;
  eyeHeight = height;
  return true;
}

}  // namespace

stereo::MultiFrame* createEmptyRecord() { return platform::create<stereo::MultiFrame>(stereo::kEmptyMultiFrame); }

stereo::MultiFrame* createFramesRecord(int32_t width, int32_t height, int32_t bytesPerPixel) {
  stereo::MultiFrame* record = createEmptyRecord();
  if (record == nullptr) return nullptr;
  const int64_t bytes = frameBytes(width, height, bytesPerPixel);
  *record = {stereo::Frames, bytesPerPixel, takeBuffer(bytes), width, height, takeBuffer(bytes), width, height};
  if (record->pEye1_FrameData == nullptr || record->pEye2_FrameData == nullptr) {
    releaseRecord(record);
    return nullptr;
  }
  return record;
}

void releaseRecord(stereo::MultiFrame* record) {
  if (record == nullptr) return;
  releaseEyeBuffers(*record);
  platform::destroy(record);
}

void emptyRecord(stereo::MultiFrame& record) {
  releaseEyeBuffers(record);
  record = stereo::kEmptyMultiFrame;
}

bool prepareRecord(stereo::MultiFrame& record, int32_t width, int32_t height, int32_t bytesPerPixel) {
  const int32_t previous = record.bytesPerPixel;
  // Eye 1 goes first, with eye 2 as its other eye. Eye 2 is then checked against eye 1's possibly
  // new buffer. Either failure empties the whole record, releasing whichever buffer survived.
  if (!prepareEye(record.pEye1_FrameData, record.eye1Width, record.eye1Height, previous, record.pEye2_FrameData,
                  width, height, bytesPerPixel) ||
      !prepareEye(record.pEye2_FrameData, record.eye2Width, record.eye2Height, previous, record.pEye1_FrameData,
                  width, height, bytesPerPixel)) {
    emptyRecord(record);
    return false;
  }
  record.bytesPerPixel = bytesPerPixel;
  record.format = bytesPerPixel == 3 || bytesPerPixel == 4 ? stereo::Frames : stereo::Undefined;
  return true;
}

bool prepareOneImageRecord(stereo::MultiFrame& record, int32_t width, int32_t height, int32_t bytesPerPixel) {
  const bool keep = record.pEye1_FrameData != nullptr && record.eye1Width == width && record.eye1Height == height &&
                    record.bytesPerPixel == bytesPerPixel;
  // A separate eye 2 buffer is always dropped, since both eyes are to share eye 1's buffer.
  if (record.pEye2_FrameData != record.pEye1_FrameData) platform::destroyArray(record.pEye2_FrameData);
  if (!keep) {
    platform::destroyArray(record.pEye1_FrameData);
    record.pEye1_FrameData = takeBuffer(frameBytes(width, height, bytesPerPixel));
  }
  record.pEye2_FrameData = record.pEye1_FrameData;
  // After a failed take, eye 1 is null and the old buffers are already gone, so the record is
  // reset to empty without another release.
  if (record.pEye1_FrameData == nullptr) {
    record = stereo::kEmptyMultiFrame;
    return false;
  }
  record.eye1Width = record.eye2Width = width;
  record.eye1Height = record.eye2Height = height;
  record.bytesPerPixel = bytesPerPixel;
  record.format = bytesPerPixel == 3 || bytesPerPixel == 4 ? stereo::Frames : stereo::Undefined;
  return true;
}

stereo::MultiFrameSet* createFrameSet() {
  auto* set = platform::create<stereo::MultiFrameSet>();
  if (set == nullptr) return nullptr;
  // Each position gets an empty input record and an empty output record; a failed creation
  // releases the set with whatever records it already has.
  for (int i = 0; i < stereo::kMaxFramesInSet; ++i) {
    set->inFrames[i] = createEmptyRecord();
    set->outFrames[i] = createEmptyRecord();
    if (set->inFrames[i] == nullptr || set->outFrames[i] == nullptr) {
      releaseFrameSet(set);
      return nullptr;
    }
  }
  return set;
}

void releaseFrameSet(stereo::MultiFrameSet* set) {
  if (set == nullptr) return;
  for (int i = 0; i < stereo::kMaxFramesInSet; ++i) {
    releaseRecord(set->inFrames[i]);
    releaseRecord(set->outFrames[i]);
  }
  platform::destroy(set);
}

}  // namespace shell
