#pragma once
// Shared by the colour-glasses and ChromaDepth tests: the pixel paths,
// one-pixel runs, and frames whose pixels encode eye, column and row.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "stereo/frames.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layouts.h"
#include "stereo/pixel.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for a possibly wrapped size
// once it is inlined with a pixel size it cannot see (a false warning).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#include "tests/support/team.h"
#pragma GCC diagnostic pop
#include "tests/support/paths.h"

namespace glassestest {

// One pixel as blue, green, red, alpha; 3-byte frames ignore alpha.
struct Px {
  uint8_t b, g, r, a;
};

inline constexpr Px kWhite{255, 255, 255, 255};
inline constexpr Px kBlack{0, 0, 0, 255};

using testsupport::kPaths;
using testsupport::PathCase;

inline void put(testsupport::GuardedImage& image, int x, int y, Px p) {
  uint8_t* d = image.pixel(x, y);
  d[0] = p.b;
  d[1] = p.g;
  d[2] = p.r;
  if (image.bytesPerPixel() == 4) d[3] = p.a;
}

inline std::vector<uint8_t> pixelBytes(const testsupport::GuardedImage& image, int x, int y) {
  const uint8_t* p = image.pixel(x, y);
  return std::vector<uint8_t>(p, p + image.bytesPerPixel());
}

struct OnePixel {
  int answer;
  std::vector<uint8_t> eye1;  // the destination's eye buffers afterwards
  std::vector<uint8_t> eye2;
};

// Runs `routine` on 1 x 1 records: source eyes e1 and e2, a destination
// filled with 0x5A that carries `destinationCode`.
inline OnePixel runOnePixel(stereo::LayoutRoutine routine, Px e1, Px e2, int bytesPerPixel, bool alphaFlag,
                            bool swapSource = false, bool swapDestination = false,
                            int32_t destinationCode = stereo::Frames) {
  testsupport::TwoEyeFrame source(1, 1, bytesPerPixel);
  testsupport::TwoEyeFrame destination(1, 1, bytesPerPixel, 0x5A);
  put(source.eye1, 0, 0, e1);
  put(source.eye2, 0, 0, e2);
  const stereo::MultiFrame src = source.record();
  const stereo::MultiFrame dst = destination.record(destinationCode);
  // One thread: a team brings nothing to one pixel but start-up time.
  int answer = 0;
  testsupport::withTeam(1, [&] {
    answer = routine(&src, &dst, swapSource, swapDestination, alphaFlag, bytesPerPixel);
  });
  return {answer, destination.eye1.bytes(), destination.eye2.bytes()};
}

// Pixels that differ in every byte across eye, column and row.
inline void fillBoth(testsupport::TwoEyeFrame& frame) {
  testsupport::fillEncoded(frame.eye1, 1);
  testsupport::fillEncoded(frame.eye2, 2);
}

// For each luma 0 to 254 one opaque pixel that has it: with red 0 the blue
// and green sweeps cover lumas 0 to 225, with red 255 they cover 29 to 254.
inline const std::array<Px, 255>& pixelsByLuma() {
  static const std::array<Px, 255> found = [] {
    std::array<Px, 255> pixels{};
    std::array<bool, 255> have{};
    for (int r : {0, 255})
      for (int g = 0; g < 256; ++g)
        for (int b = 0; b < 256; ++b) {
          const uint8_t p[3] = {uint8_t(b), uint8_t(g), uint8_t(r)};
          const auto luma = static_cast<std::size_t>(stereo::pixelLuma(p));
          if (!have[luma]) pixels[luma] = {p[0], p[1], p[2], 255};
          have[luma] = true;
        }
    for (bool h : have) {
      if (!h) std::abort();
    }
    return pixels;
  }();
  return found;
}

}  // namespace glassestest
