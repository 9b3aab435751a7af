// Qov3DGlowPull1: the luma-key zoom bound to the shell.

#include "effects/lumakey/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(lumakey::kGlowPull1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(lumakey::kGlowPull1, gInfo, code, input, instance);
}
