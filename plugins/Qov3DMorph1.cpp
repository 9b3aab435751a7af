// Qov3DMorph1: every frame drawn through a morphing displacement map.

#include "effects/morph/deliverable.h"
#include "shell/entry.h"

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(morph::kMorph1Deliverable, code, input, instance);
}
