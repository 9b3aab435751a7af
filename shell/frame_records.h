#pragma once
// Creating, loading and releasing the instance's two-eye frame records. Eye
// buffers are zero-filled when taken, so no stale heap content reaches a frame.

#include <cstdint>

#include "stereo/frames.h"

namespace shell {

// A Frames record with two separate eye buffers of width x height x bpp bytes;
// nullptr when memory cannot be had.
stereo::MultiFrame* createFramesRecord(int32_t width, int32_t height, int32_t bytesPerPixel);
// A record in the empty state {Undefined, 0, no buffers, sizes 0}.
stereo::MultiFrame* createEmptyRecord();
// Releases the eye buffers (a buffer both eyes share, once) and the record.
void releaseRecord(stereo::MultiFrame* record);
// Back to the empty state, buffers released.
void emptyRecord(stereo::MultiFrame& record);

// Keeps each eye buffer while the record already has this size and pixel
// size, takes a new one otherwise, and sets the record's fields for a frame
// of that size. Answers false, with the record emptied, when memory cannot be
// had.
[[nodiscard]] bool prepareRecord(stereo::MultiFrame& record, int32_t width, int32_t height, int32_t bytesPerPixel);

// As prepareRecord, with one buffer that both eyes share: for a record that
// holds the same image in both eyes and is only read.
[[nodiscard]] bool prepareOneImageRecord(stereo::MultiFrame& record, int32_t width, int32_t height,
                                         int32_t bytesPerPixel);

// fMulti: counts 0 and sixteen empty input and output records.
stereo::MultiFrameSet* createFrameSet();
void releaseFrameSet(stereo::MultiFrameSet* set);

}  // namespace shell
