#include "effects/sinewarp/frame.h"
#include "effects/sinewarp/hooks.h"

namespace sinewarp {

int frameHook(const shell::FrameContext& frame) {
  runEffect(stateOf(frame), frame.valuesOf<param::kCount>(), frame.bytesPerPixel, frame.eyes);
  return 0;
}

}  // namespace sinewarp
