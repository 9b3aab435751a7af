// Qov3DRipple3: the row-enveloped sine-wave warp bound to the shell.

#include "effects/sinewarp/identity.h"
#include "shell/entry.h"

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(sinewarp::kRipple3, code, input, instance);
}
