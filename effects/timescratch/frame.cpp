#include "effects/timescratch/frame.h"
#include "effects/timescratch/hooks.h"

namespace timescratch {

template <class V>
int frameHook(const shell::FrameContext& frame) {
  runEffect<V>(stateOf(frame), frame.valuesOf<V::kCount>(), frame.eyes);
  return 0;
}

template int frameHook<Variation1>(const shell::FrameContext&);
template int frameHook<Variation2>(const shell::FrameContext&);

}  // namespace timescratch
