#include "shell/effect_frames.h"

namespace shell {

void releaseEffectFrames(EffectFrames& frames) {
  frames.first.reset();
  frames.second.reset();
}

}  // namespace shell
