// Qov3DScratch2: the time scratch with brightness windows bound to the shell.

#include "effects/timescratch/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(timescratch::kScratch2.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(timescratch::kScratch2, gInfo, code, input, instance);
}
