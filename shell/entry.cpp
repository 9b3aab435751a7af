#include "shell/entry.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/parallel.h"
#include "shell/lifecycle.h"
#include "shell/wrappers.h"

namespace shell {
namespace {

bool needsInstance(uint32_t code) {
  switch (code) {
    case kProcessFrame:
    case kGetParameterDisplay:
    case kSetParameter:
    case kGetParameter:
    case kDeInstantiate:
    case kProcessFrameCopy:
    case kGetInputStatus:
      return true;
    default:
      return false;
  }
}

// Frames and instance creation run loops; the other codes run none and may
// come from an interface thread while the video thread's frame runs.
bool runsLoops(uint32_t code) {
  return code == kProcessFrame || code == kProcessFrameCopy || code == kGetInputStatus || code == kInstantiate;
}

Word dispatchUnchecked(const Deliverable& d, InfoRecords& info, uint32_t code, Word input, void* instance) {
  const uint32_t count = static_cast<uint32_t>(d.parameters.size());
  auto* obj = static_cast<PlugObj*>(instance);
  // Parameter and capability indices: the low 32 bits only.
  const uint32_t index = input.u32;

  switch (code) {
    case kGetInfo:
      return answerPointer(&info.info);
    case kInitialise:
    case kDeInitialise:
      return answerU32(0);
    case kProcessFrame:
      return answerU32(processFrame(*obj, input.ptr));
    case kGetNumParameters:
      return answerU32(count);
    case kGetParameterName:
      if (index >= count) return failure();
      return answerPointer(d.parameters[index].name);
    case kGetParameterDefault:
      if (index >= count) return failure();
      return answerFloat(d.parameters[index].defaultValue);
    case kGetParameterDisplay:
      if (index >= count) return failure();
      formatParameterDisplay(obj->paramSlots[index]);
      return answerPointer(obj->paramSlots[index].displayText());
    case kSetParameter: {
      const auto* request = static_cast<const SetParameterStruct*>(input.ptr);
      if (request == nullptr || request->index >= count) return failure();
      // Read by the next frame to start; one running now keeps its values.
      obj->paramSlots[request->index].value.store(request->value.f32, std::memory_order_relaxed);
      return answerU32(0);
    }
    case kGetParameter:
      if (index >= count) return failure();
      return answerFloat(obj->param(index));
    case kGetPluginCaps:
      return answerU32(capabilityAnswer(d.identity, index));
    case kInstantiate: {
      const auto* video = static_cast<const VideoInfoStruct*>(input.ptr);
      if (video == nullptr) return failure();
      PlugObj* created = instantiate(d, *video);
      return created != nullptr ? answerPointer(created) : failure();
    }
    case kDeInstantiate:
      deInstantiate(obj);
      return answerU32(0);
    case kGetExtendedInfo:
      return answerPointer(&info.extended);
    case kProcessFrameCopy: {
      const auto* frames = static_cast<const ProcessFrameCopyStruct*>(input.ptr);
      if (frames == nullptr) return failure();
      return answerU32(processFrameCopy(*obj, *frames));
    }
    case kGetParameterType:
      return answerU32(d.identity.parameterType);
    case kGetInputStatus:
      return answerU32(processFrameAgain(*obj, input.ptr));
    default:
      return failure();
  }
}

// Out of line, so that dispatch carries no exception table of its own: an
// asynchronous cancel may land on any instruction of dispatch, and one that
// lands where a table has no entry ends the process.
[[gnu::noinline]] Word answerCall(const Deliverable& deliverable, InfoRecords& info, uint32_t functionCode,
                                  Word input, void* instance) noexcept {
  try {
    if (needsInstance(functionCode) && instance == nullptr) return failure();
    std::optional<platform::HostCall> call;
    if (runsLoops(functionCode)) call.emplace();
    return dispatchUnchecked(deliverable, info, functionCode, input, instance);
  } catch (...) {
    return failure();
  }
}

}  // namespace

// A cancel acted on inside the call (at a message's write, say) would unwind
// through noexcept frames and end the process: it waits until the call and
// the library's state are done. The type goes deferred before the state is
// disabled, for the C library acts on a cancel signal by the type alone. On
// the way out the type is put back last, outside every noexcept frame, so
// that a pending asynchronous cancel ends the thread there with
// PTHREAD_CANCELED and its cleanup handlers; a deferred one waits for the
// host's next cancellation point.
Word dispatch(const Deliverable& deliverable, InfoRecords& info, uint32_t functionCode, Word input, void* instance) {
  int type = PTHREAD_CANCEL_DEFERRED, state = PTHREAD_CANCEL_ENABLE;
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
  const Word result = answerCall(deliverable, info, functionCode, input, instance);
  pthread_setcancelstate(state, nullptr);
  pthread_setcanceltype(type, nullptr);
  return result;
}

}  // namespace shell
