#pragma once
// The one boundary between a host and a deliverable. A file in plugins/ defines
// the exported plugMain as a call of dispatch with its deliverable.

#include <cstdint>

#include "shell/deliverable.h"
#include "shell/host_abi.h"

#define QOV_EXPORT extern "C" __attribute__((visibility("default")))

namespace shell {

Word dispatch(const Deliverable& deliverable, uint32_t functionCode, Word input,
              void* instance) noexcept;

}  // namespace shell
