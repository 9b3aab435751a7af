#include "effects/morph/hooks.h"
#include "effects/morph/render.h"

namespace morph {

int frameHook(const shell::FrameContext& frame) {
  renderFrame(frame);
  return 0;
}

}  // namespace morph
