// Qov3DJitter1: the camera shake bound to the shell.

#include "effects/shake/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(shake::kJitter1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(shake::kJitter1, gInfo, code, input, instance);
}
