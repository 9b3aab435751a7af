// Qov3DEchoLoop1: the echo loop bound to the shell.

#include "effects/echoloop/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(echoloop::kEchoLoop1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(echoloop::kEchoLoop1, gInfo, code, input, instance);
}
