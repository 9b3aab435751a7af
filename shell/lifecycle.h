#pragma once
// Instance creation and teardown.

#include "shell/deliverable.h"
#include "shell/host_abi.h"
#include "shell/instance.h"

namespace shell {

// Answers the new instance, or nullptr (nothing left behind) for a bit depth
// other than 24 or 32 bits, a width or height of 0, sizes whose byte counts
// overflow, or any allocation that fails.
PlugObj* instantiate(const Deliverable& deliverable, const VideoInfoStruct& video);
void deInstantiate(PlugObj* obj);

}  // namespace shell
