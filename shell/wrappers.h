#pragma once
// The host's three frame calls: the two wrappers, which load the instance's
// frame set from the host's frames and hand the output back, and function
// code 16, which runs the frame steps once more outside them.

#include <cstdint>

#include "shell/host_abi.h"
#include "shell/instance.h"

namespace shell {

uint32_t processFrame(PlugObj& obj, void* frame);
uint32_t processFrameCopy(PlugObj& obj, const ProcessFrameCopyStruct& frames);
// Function code 16: the frame once more on the loaded frame set, outside the
// wrappers.
uint32_t processFrameAgain(PlugObj& obj, void* input);

}  // namespace shell
