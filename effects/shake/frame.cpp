#include "effects/shake/hooks.h"

namespace shake {

int frameHook(const shell::FrameContext& frame) {
  runShake(stateOf(frame), frame.valuesOf<param::kCount>(), frame.eyes, frame.width, frame.height,
           frame.bytesPerPixel, RandomDraw{});
  return 0;
}

}  // namespace shake
