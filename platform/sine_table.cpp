#include "platform/sine_table.h"

#include <pthread.h>

#include <cmath>
#include <numbers>

#include "platform/parallel.h"

namespace platform {
namespace {

// Built once: a child of fork that finds the build of a thread it does not
// have half done builds it again.
SinCosEntry gTable[kSinCosEntries];
pthread_once_t gBuilt = PTHREAD_ONCE_INIT;

void build() {
  parallelFor(0, kSinCosEntries, 64, [](int64_t i) {
    const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / 65536.0;
    gTable[i] = {static_cast<int32_t>(std::sin(angle) * 65536.0), static_cast<int32_t>(std::cos(angle) * 65536.0)};
  });
}

}  // namespace

const SinCosEntry* sinCosTable() {
  ::pthread_once(&gBuilt, build);
  return gTable;
}

}  // namespace platform
