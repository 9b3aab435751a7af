// Qov3DScratch1: the time scratch of every pixel bound to the shell.

#include "effects/timescratch/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(timescratch::kScratch1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(timescratch::kScratch1, gInfo, code, input, instance);
}
