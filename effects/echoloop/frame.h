#pragma once
// One echo-loop frame on both eyes: the pass the parameters choose, each
// output eye from its previous output and its input, and the outputs kept as
// the next previous outputs; where no pass runs, the previous outputs shown
// again.

#include "shell/frame.h"

namespace echoloop {

// One frame of the effect on a state the set-up made.
void runEffect(const shell::FrameContext& frame);

}  // namespace echoloop
