#include "effects/morph/render.h"

namespace morph {

void fillLookup(int32_t* lookup, int32_t tableIndex, int32_t period, double offset) {
  const int32_t shift = static_cast<int32_t>(offset);
  const int32_t step = tableIndex + 1;
  const int64_t cells = int64_t{4} * period;
  // Wrap table `tableIndex` walked cell by cell: `wrapped` is
  // floor(k x step / 4) mod period and `rest` is k x step mod 4.
  int32_t wrapped = 0, rest = 0;
  for (int64_t k = 0; k < cells; ++k) {
    int32_t c = wrapped + shift;
    if (c >= period) {
      c -= period;
    } else if (c < 0) {
      c += period;
    }
    lookup[k] = c;
    rest += step;
    wrapped += rest >> 2;
    rest &= 3;
    while (wrapped >= period) wrapped -= period;
  }
}

}  // namespace morph
