#pragma once
// Instance creation and teardown, and the two frame wrappers.

#include "shell/deliverable.h"
#include "shell/host_abi.h"
#include "shell/instance.h"

namespace shell {

// Answers the new instance, or nullptr (nothing left behind) for a bit depth
// other than 24 or 32 bits, a width or height of 0, sizes whose byte counts
// overflow, or any allocation that fails.
PlugObj* instantiate(const Deliverable& deliverable, const VideoInfoStruct& video);
void deInstantiate(PlugObj* obj);

uint32_t processFrame(PlugObj& obj, void* frame);
uint32_t processFrameCopy(PlugObj& obj, const ProcessFrameCopyStruct& frames);
// Function code 16: the frame once more on the loaded frame set, outside the
// wrappers.
uint32_t processFrameAgain(PlugObj& obj, void* input);

}  // namespace shell
