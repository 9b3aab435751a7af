#include "effects/painterly/brush.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

#include "platform/parallel.h"

namespace painterly {
namespace {

// A pure function of the squared distance from the centre.
uint8_t texel(int32_t x, int32_t y) {
  const int32_t d2 = (x - 128) * (x - 128) + (y - 128) * (y - 128);
  if (d2 >= 16384) return 0;
  const float r = std::sqrt(static_cast<float>(d2));
  const auto v = static_cast<float>(160.0 + 160.0 * std::cos(static_cast<double>(r) * 0.02454369260617026));
  return v > 255.0f ? uint8_t{255} : static_cast<uint8_t>(v);
}

// Built once: a child of fork that finds the build of a thread it does not
// have half done builds it again.
BrushTable gTable;
pthread_once_t gBuilt = PTHREAD_ONCE_INIT;

void build() {
  // A square root and a cosine per texel: worth the team.
  platform::parallelFor(0, kBrushSide, kBrushSide * 64, [](int64_t row) {
    const auto y = static_cast<int32_t>(row);
    BrushSpan span{kBrushSide, -1};
    for (int32_t x = 0; x < kBrushSide; ++x) {
      const uint8_t v = texel(x, y);
      gTable.texels[static_cast<std::size_t>(y * kBrushSide + x)] = v;
      if (v != 0) {
        span.first = std::min(span.first, x);
        span.last = x;
      }
    }
    gTable.spans[static_cast<std::size_t>(y)] = span;
  });
}

}  // namespace

const BrushTable& brushTable() {
  ::pthread_once(&gBuilt, build);
  return gTable;
}

}  // namespace painterly
