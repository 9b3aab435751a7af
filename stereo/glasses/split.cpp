#include <cstdint>

#include "platform/parallel.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layout_run.h"
#include "stereo/pixel.h"
#include "stereo/setup.h"

namespace stereo {
namespace {

// Where each family's two grey images come from; s is the anaglyph pixel.
struct RedGreenGreys {
  static uint8_t first(const uint8_t* s) { return s[2]; }
  static uint8_t second(const uint8_t* s) { return s[1]; }
};
struct RedBlueGreys {
  static uint8_t first(const uint8_t* s) { return s[2]; }
  static uint8_t second(const uint8_t* s) { return s[0]; }
};
struct RedCyanGreys {
  static uint8_t first(const uint8_t* s) { return s[2]; }
  // Summed in int, so 255 + 255 does not wrap.
  static uint8_t second(const uint8_t* s) { return static_cast<uint8_t>((s[0] + s[1]) >> 1); }
};
struct YellowBlueGreys {
  static uint8_t first(const uint8_t* s) { return s[0]; }
  static uint8_t second(const uint8_t* s) { return s[1]; }
};

template <class Path, class Greys>
void splitRows(const ConversionSetup& s) {
  constexpr int kBytes = Path::kBytes;
  const int64_t rowBytes = s.rowBytes();
  platform::parallelFor(0, s.height, 3 * rowBytes, [&](int64_t y) {
    const int32_t width = s.width;  // a local, so byte stores cannot alias it
    const uint8_t* src = s.pEye1Src + y * rowBytes;
    uint8_t* eye1 = s.pEye1Dst + y * rowBytes;
    uint8_t* eye2 = s.pEye2Dst + y * rowBytes;
    for (int32_t x = 0; x < width; ++x, src += kBytes, eye1 += kBytes, eye2 += kBytes) {
      // Everything is read before the first write: a destination eye may be
      // the source, and a one-buffer destination gets both eyes, the second last.
      const uint8_t g1 = Greys::first(src);
      const uint8_t g2 = Greys::second(src);
      const uint8_t alpha = Path::kCarriesAlpha ? src[3] : 255;
      writeGrey<Path>(eye1, g1, alpha);
      writeGrey<Path>(eye2, g2, alpha);
    }
  });
}

template <class Greys>
int splitGlasses(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                 bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
                           [](auto path, const ConversionSetup& s) { splitRows<decltype(path), Greys>(s); });
}

}  // namespace

int splitFromRedGreenToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                            bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return splitGlasses<RedGreenGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                     bytesPerPixel);
}

int splitFromRedBlueToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                           bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return splitGlasses<RedBlueGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                    bytesPerPixel);
}

int splitFromRedCyanToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                           bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return splitGlasses<RedCyanGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                    bytesPerPixel);
}

int splitFromYellowBlueToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                              bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return splitGlasses<YellowBlueGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                       bytesPerPixel);
}

// No sepia-blue splitter exists: the checks run for their messages, then the
// request fails whatever the data.
int splitFromSepiaBlueToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                             bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  ConversionSetup s{};
  static_cast<void>(Qov_Multi_InsideConversionFunctionsDataSetupInc(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel, s));
  return -1;
}

int splitFromAmberBlueToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                             bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return splitGlasses<RedCyanGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                    bytesPerPixel);
}

int splitFromLightYellowLilacToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                    bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return splitGlasses<YellowBlueGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                       bytesPerPixel);
}

int splitFromGreenPurpleToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                               bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return splitGlasses<RedGreenGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                     bytesPerPixel);
}

}  // namespace stereo
