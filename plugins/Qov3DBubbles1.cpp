// Qov3DBubbles1: the lens-bubble effect bound to the shell.

#include "effects/bubbles/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(bubbles::kBubbles1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(bubbles::kBubbles1, gInfo, code, input, instance);
}
