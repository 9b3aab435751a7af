// Qov3DBrushes1: the painterly particle effect bound to the shell.

#include "effects/painterly/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(painterly::kBrushes1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(painterly::kBrushes1, gInfo, code, input, instance);
}
