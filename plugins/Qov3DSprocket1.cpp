// Qov3DSprocket1: the film strip bound to the shell.

#include "effects/filmtiles/hooks.h"
#include "shell/entry.h"

constinit shell::InfoRecords gInfo = shell::infoRecords(filmtiles::kSprocket1.identity);

QOV_EXPORT shell::Word plugMain(uint32_t code, shell::Word input, void* instance) {
  return shell::dispatch(filmtiles::kSprocket1, gInfo, code, input, instance);
}
