#include "shell/wrappers.h"

#include <cstdio>
#include <cstring>

#include "platform/buffer.h"
#include "platform/message.h"
#include "platform/parallel.h"
#include "shell/deliverable.h"
#include "shell/frame_records.h"
#include "shell/steps.h"

namespace shell {
namespace {

constexpr const char* kNotReadyText = "pPlugObj->fMultiReady is false, setup for processing hasn't been done.";

// Formed once at creation without overflow, so it fits.
std::size_t hostFrameBytes(const PlugObj& obj) {
  const int32_t bytesPerPixel = bytesPerPixelForBitDepth(obj.bitDepth);
  return static_cast<std::size_t>(platform::byteCount(obj.frameWidth, obj.frameHeight, bytesPerPixel));
}

// Input record 0 takes the input source, in one buffer that both its eyes
// share: they would hold the same bytes, and conversions only read a source.
// Output record 0 gets its buffers but no copy: for the length of the call
// its eye 1 is the host's own output frame (OutputToHost), and its eye 2 is
// read by nothing before a conversion writes it. Records 1 to 15 are emptied.
// The buffers are taken on the instance's first frame; when memory cannot be
// had the frame fails with a message under the wrapper's caption.
bool loadFrameSet(PlugObj& obj, const uint8_t* input, const char* caption) {
  stereo::MultiFrameSet& set = *obj.fMulti;
  const int32_t w = obj.frameWidth, h = obj.frameHeight, b = bytesPerPixelForBitDepth(obj.bitDepth);
  stereo::MultiFrame& in = *set.inFrames[0];
  stereo::MultiFrame& out = *set.outFrames[0];
  set.inCount = 1;
  set.outCount = 1;
  if (!prepareOneImageRecord(in, w, h, b) || !prepareRecord(out, w, h, b)) {
    char text[128];
    std::snprintf(text, sizeof text, "not enough memory for the frame buffers (%d x %d x %d bytes).", w, h, b);
    platform::showMessage(caption, text);
    return false;
  }
  for (int i = 1; i < stereo::kMaxFramesInSet; ++i) {
    emptyRecord(*set.inFrames[i]);
    emptyRecord(*set.outFrames[i]);
  }
  platform::parallelCopy(in.pEye1_FrameData, input, hostFrameBytes(obj));
  return true;
}

// Output record 0's eye 1 is the host's output frame while a wrapper runs: the
// output conversion writes the host frame directly, and the pixels it leaves
// unwritten are those of the output source, as a copy would have them (in
// processFrame the input frame, whose bytes input record 0 already holds). The
// record's own buffer comes back before the wrapper returns: the host's frame
// may not outlive the call, and function code 16 writes the record later.
class OutputToHost {
 public:
  OutputToHost(stereo::MultiFrame& record, void* hostFrame)
      : record_(record), own_(record.pEye1_FrameData), host_(static_cast<uint8_t*>(hostFrame)) {
    record_.pEye1_FrameData = host_;
  }
  ~OutputToHost() {
    if (record_.pEye1_FrameData == host_) record_.pEye1_FrameData = own_;
  }
  OutputToHost(const OutputToHost&) = delete;
  OutputToHost& operator=(const OutputToHost&) = delete;

  // The output in the host frame: there already, or copied from eye 1 of the
  // record if the frame put another buffer there, zeros if none.
  void handBack(std::size_t bytes) const {
    const uint8_t* eye = record_.pEye1_FrameData;
    if (eye == host_) return;
    if (eye != nullptr) {
      platform::parallelCopy(host_, eye, bytes);
    } else {
      std::memset(host_, 0, bytes);
    }
  }

 private:
  stereo::MultiFrame& record_;
  uint8_t* own_;
  uint8_t* host_;
};

}  // namespace

uint32_t processFrame(PlugObj& obj, void* frame) {
  constexpr const char* kCaption = "processFrame Error.";
  if (!obj.fMultiReady) {
    platform::showMessage(kCaption, kNotReadyText);
    return kFailure;
  }
  if (frame == nullptr) return kFailure;
  if (!loadFrameSet(obj, static_cast<const uint8_t*>(frame), kCaption)) return kFailure;
  // A frame that fails does so before its output conversion writes: the
  // host frame stays as it was.
  const OutputToHost output(*obj.fMulti->outFrames[0], frame);
  if (runFrameSteps(obj, obj.fMulti) != 0) return kFailure;
  output.handBack(hostFrameBytes(obj));
  return 0;
}

uint32_t processFrameCopy(PlugObj& obj, const ProcessFrameCopyStruct& frames) {
  constexpr const char* kCaption = "processFrameCopy Error.";
  if (!obj.fMultiReady) {
    platform::showMessage(kCaption, kNotReadyText);
    return kFailure;
  }
  if (frames.numInputFrames == 0 || frames.inputFrames == nullptr || frames.inputFrames[0] == nullptr ||
      frames.outputFrame == nullptr) {
    return kFailure;
  }
  if (!loadFrameSet(obj, static_cast<const uint8_t*>(frames.inputFrames[0]), kCaption)) {
    std::memset(frames.outputFrame, 0, hostFrameBytes(obj));
    return kFailure;
  }
  const OutputToHost output(*obj.fMulti->outFrames[0], frames.outputFrame);
  if (runFrameSteps(obj, obj.fMulti) != 0) {
    std::memset(frames.outputFrame, 0, hostFrameBytes(obj));
    return kFailure;
  }
  output.handBack(hostFrameBytes(obj));
  return 0;
}

uint32_t processFrameAgain(PlugObj& obj, void* input) {
  stereo::MultiFrameSet* frames = obj.fMulti;
  if (obj.deliverable->hooks.takesFrameSet) {
    // A frame set from the host is read only when it is this instance's own.
    frames = static_cast<stereo::MultiFrameSet*>(input);
    if (frames != nullptr && frames != obj.fMulti) return kFailure;
  }
  return runFrameSteps(obj, frames) == 0 ? 0u : kFailure;
}

}  // namespace shell
