#pragma once
// The one boundary between a host and a deliverable. A file in plugins/ defines
// the exported plugMain as a call of dispatch with its deliverable.

#include <cstdint>

#include "shell/deliverable.h"
#include "shell/host_abi.h"

#define QOV_EXPORT extern "C" __attribute__((visibility("default")))

namespace shell {

// A library's answers to function codes 0 and 13. Filled from the identity
// at compile time: hosts read them from any thread while others ask again,
// and every answer is the same address holding the same bytes.
struct InfoRecords {
  PlugInfoStruct info;
  PlugExtendedInfoStruct extended;
};

constexpr InfoRecords infoRecords(const Identity& id) {
  InfoRecords r{};
  r.info.apiMajorVersion = kApiMajorVersion;
  r.info.apiMinorVersion = kApiMinorVersion;
  for (std::size_t i = 0; i < sizeof r.info.uniqueId; ++i) r.info.uniqueId[i] = static_cast<uint8_t>(id.uniqueId[i]);
  for (std::size_t i = 0; i < id.name.size() && i < sizeof r.info.pluginName; ++i) {
    r.info.pluginName[i] = static_cast<uint8_t>(id.name[i]);
  }
  r.info.pluginType = kPluginTypeEffect;
  r.extended.pluginMajorVersion = kPluginMajorVersion;
  r.extended.pluginMinorVersion = id.minorVersion;
  r.extended.description = id.description;
  r.extended.about = id.about;
  return r;
}

// plugMain of a deliverable: `info` is the library's own constinit record pair.
// Nothing of the library's throws out of it; a host thread's pending cancel
// may end it as it returns (the one unwind that passes, into the host).
Word dispatch(const Deliverable& deliverable, InfoRecords& info, uint32_t functionCode, Word input,
              void* instance);

}  // namespace shell
