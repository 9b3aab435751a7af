#include "shell/params.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace shell {

void formatParameterDisplay(ParamSlot& slot) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%f", static_cast<double>(slot.value));
  const std::size_t length = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), 15);
  std::memset(slot.display, ' ', sizeof slot.display);
  std::memcpy(slot.display, text, length);
  slot.display[length] = '\0';
}

}  // namespace shell
