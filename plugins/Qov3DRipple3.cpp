// Qov3DRipple3: the row-enveloped sine-wave warp bound to the shell.

#include "effects/sinewarp/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(sinewarp::kRipple3.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(sinewarp::kRipple3, gInfo, code, input, instance);
}
