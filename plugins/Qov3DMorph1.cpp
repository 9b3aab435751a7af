// Qov3DMorph1: every frame drawn through a morphing displacement map.

#include "effects/morph/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(morph::kMorph1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(morph::kMorph1, gInfo, code, input, instance);
}
