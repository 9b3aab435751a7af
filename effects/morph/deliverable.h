#pragma once
// Qov3DMorph1: the shell, the morph render and the morph maps.

#include "shell/deliverable.h"

namespace morph {

// The per-frame routine of both plug-ins: the input conversion, the render,
// the output conversion.
int processFrameMulti(shell::PlugObj& obj);

extern const shell::Deliverable kMorph1Deliverable;

}  // namespace morph
