#include "platform/sine_table.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/parallel.h"

namespace platform {

const SinCosEntry* sinCosTable() {
  static SinCosEntry table[kSinCosEntries];
  static std::once_flag built;
  std::call_once(built, [] {
    parallelFor(0, kSinCosEntries, 64, [](int64_t i) {
      const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / 65536.0;
      table[i] = {static_cast<int32_t>(std::sin(angle) * 65536.0), static_cast<int32_t>(std::cos(angle) * 65536.0)};
    });
  });
  return table;
}

}  // namespace platform
