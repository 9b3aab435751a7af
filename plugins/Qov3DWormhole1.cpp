// Qov3DWormhole1: the morph plug-in drawing through wormhole maps.

#include "effects/wormhole/deliverable.h"
#include "effects/wormhole/identity.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(wormhole::kWormhole1Identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(wormhole::kWormhole1Deliverable, gInfo, code, input, instance);
}
