// Qov3DWormhole1: the morph plug-in drawing through wormhole maps.

#include "effects/wormhole/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(wormhole::kWormhole1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(wormhole::kWormhole1, gInfo, code, input, instance);
}
