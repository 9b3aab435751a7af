#include "effects/lumakey/hooks.h"

namespace lumakey {

int frameHook(const shell::FrameContext& frame) {
  runLumaKey(stateOf(frame), frame.valuesOf<param::kCount>(), frame.eyes, frame.width, frame.height);
  return 0;
}

}  // namespace lumakey
