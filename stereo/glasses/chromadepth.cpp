#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/parallel.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layout_run.h"
#include "stereo/pixel.h"
#include "stereo/setup.h"

namespace stereo {
namespace {

template <class Path>
void chromaDepthRows(const ConversionSetup& s) {
  constexpr int kBytes = Path::kBytes;
  const int64_t rowBytes = s.rowBytes();
  platform::parallelFor(0, s.height, 3 * rowBytes, [&](int64_t y) {
    const int32_t width = s.width;  // a local, so byte stores cannot alias it
    const uint8_t* e1 = s.pEye1Src + y * rowBytes;
    const uint8_t* e2 = s.pEye2Src + y * rowBytes;
    uint8_t* d = s.pEye1Dst + y * rowBytes;
    for (int32_t x = 0; x < width; ++x, e1 += kBytes, e2 += kBytes, d += kBytes) {
      const RampEntry p1 = chromaDepthRamp[static_cast<std::size_t>(pixelLuma(e1))];
      const RampEntry p2 = chromaDepthRamp[static_cast<std::size_t>(pixelLuma(e2))];
      if constexpr (Path::kCarriesAlpha) {
        const int a1 = e1[3], a2 = e2[3];
        // Divided by 512, not 510: two opaque pixels give the mean or one below.
        d[0] = static_cast<uint8_t>((p1.blue * a1 + p2.blue * a2) >> 9);
        d[1] = static_cast<uint8_t>((p1.green * a1 + p2.green * a2) >> 9);
        d[2] = static_cast<uint8_t>((p1.red * a1 + p2.red * a2) >> 9);
        d[3] = static_cast<uint8_t>((a1 + a2) >> 1);
      } else {
        d[0] = static_cast<uint8_t>((p1.blue + p2.blue) >> 1);
        d[1] = static_cast<uint8_t>((p1.green + p2.green) >> 1);
        d[2] = static_cast<uint8_t>((p1.red + p2.red) >> 1);
        if constexpr (kBytes == 4) d[3] = 255;
      }
    }
  });
}

struct SplitMaps {
  uint8_t* depth;
  uint8_t* grey;
  int32_t width;
  int32_t height;
};

// First pass: the depth map stays flat (zero); the grey map, which nothing
// else defines, takes the luma of the frame the alpha comes from.
template <class Path>
void fillMaps(const SplitMaps& maps, const uint8_t* alphaSource) {
  constexpr int kBytes = Path::kBytes;
  platform::parallelFor(0, maps.height, int64_t{maps.width} * (kBytes + 2), [&](int64_t y) {
    const int32_t width = maps.width;  // a local, so byte stores cannot alias it
    const int64_t first = y * width;
    std::memset(maps.depth + first, 0, static_cast<std::size_t>(width));
    const uint8_t* src = alphaSource + first * kBytes;
    uint8_t* grey = maps.grey + first;
    for (int32_t x = 0; x < width; ++x, src += kBytes) grey[x] = static_cast<uint8_t>(pixelLuma(src));
  });
}

// Second pass: each view shows its row of the grey map shifted by the depth,
// -8 (eye 1) and -9 (eye 2) pixels at depth 0, none at 127. Every pixel reads
// only the maps and its own alpha, so rows run in parallel.
template <class Path>
void writeViews(const SplitMaps& maps, const uint8_t* alphaSource, uint8_t* view1, uint8_t* view2) {
  constexpr int kBytes = Path::kBytes;
  platform::parallelFor(0, maps.height, int64_t{maps.width} * (3 * kBytes + 2), [&](int64_t y) {
    const int64_t width = maps.width;  // a local, so byte stores cannot alias it
    const int64_t first = y * width;
    const uint8_t* depth = maps.depth + first;
    const uint8_t* grey = maps.grey + first;
    const uint8_t* alpha = alphaSource + first * kBytes;
    uint8_t* v1 = view1 + first * kBytes;
    uint8_t* v2 = view2 + first * kBytes;
    for (int64_t x = 0; x < width; ++x, alpha += kBytes, v1 += kBytes, v2 += kBytes) {
      const int d = depth[x];
      const int64_t x1 = std::clamp<int64_t>(x + ((245 * d - 31115) >> 12), 0, width - 1);
      const int64_t x2 = std::clamp<int64_t>(x + ((265 * d - 33655) >> 12), 0, width - 1);
      const uint8_t a = Path::kCarriesAlpha ? alpha[3] : 255;
      // Eye 1 first: a destination with one buffer ends holding eye 2.
      writeGrey<Path>(v1, grey[x1], a);
      writeGrey<Path>(v2, grey[x2], a);
    }
  });
}

}  // namespace

int splitFromChromaDepthToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                               bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  ConversionSetup s{};
  const int checked = Qov_Multi_InsideConversionFunctionsDataSetupInc(source, destination, swapSourceEyes,
                                                                      swapDestinationEyes, alphaFlag,
                                                                      bytesPerPixel, s);
  if (checked != 0 || s.path == PixelPath::None) return checked;
  if (s.width <= 0 || s.height <= 0) return -1;

  const auto mapBytes = static_cast<std::size_t>(int64_t{s.width} * s.height);
  const std::unique_ptr<uint8_t[]> depth(new (std::nothrow) uint8_t[mapBytes]);
  const std::unique_ptr<uint8_t[]> grey(new (std::nothrow) uint8_t[mapBytes]);
  if (!depth || !grey) return -1;
  const SplitMaps maps{depth.get(), grey.get(), s.width, s.height};

  // Neither swap changes the result: undoing each exchange, the alpha and the
  // grey come from the source record's own first eye (its second when that is
  // missing) and the eye-1 view goes to the destination's own first eye.
  const uint8_t* alphaSource = swapSourceEyes ? s.pEye2Src : s.pEye1Src;
  uint8_t* view1 = swapDestinationEyes ? s.pEye2Dst : s.pEye1Dst;
  uint8_t* view2 = swapDestinationEyes ? s.pEye1Dst : s.pEye2Dst;
  withPath(s.path, [&](auto path) {
    fillMaps<decltype(path)>(maps, alphaSource);
    writeViews<decltype(path)>(maps, alphaSource, view1, view2);
  });
  return 0;
}

int combineFromEyesToChromaDepth(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                 bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
                           [](auto path, const ConversionSetup& s) { chromaDepthRows<decltype(path)>(s); });
}

}  // namespace stereo
