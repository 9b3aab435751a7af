// Qov3DRipple1: the two-axis sine-wave warp bound to the shell.

#include "effects/sinewarp/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(sinewarp::kRipple1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(sinewarp::kRipple1, gInfo, code, input, instance);
}
