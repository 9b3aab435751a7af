#include <cstdint>

#include "platform/parallel.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layout_run.h"
#include "stereo/pixel.h"

namespace stereo {
namespace {

// A colour formula's bytes, each already in 0 to 255.
struct Bgr {
  int blue, green, red;
};

// Keeps the low eight bits, the non-negative remainder also of a negative value.
constexpr int lowByte(int value) { return static_cast<uint8_t>(value); }

// Colour formulas from the two lumas (0 to 254) and a factor: the mean alpha
// t on path A, 1 on paths B and C. Only amber-blue's products take it.
struct RedCyanColours {
  static Bgr of(int l1, int l2, int) { return {l2, l2, l1}; }
};
// Also light-yellow-lilac.
struct YellowBlueColours {
  static Bgr of(int l1, int l2, int) { return {l2, l1, l1}; }
};
// The first eye enters with weight 1, so the bytes stay at or below 19, 53, 78.
struct SepiaBlueColours {
  static Bgr of(int l1, int l2, int) { return {(l1 + 20 * l2) / 275, (l1 + 66 * l2) / 321, (l1 + 112 * l2) / 367}; }
};
// Unshifted, unclamped products: only their low eight bits are kept.
struct AmberBlueColours {
  static Bgr of(int l1, int l2, int factor) {
    return {lowByte(l2 * factor), lowByte(69 * l1 * factor), lowByte(-120 * l1 * factor)};
  }
};
// Weight pairs sum to less than 512, so no byte exceeds 167, 120, 140.
struct GreenPurpleColours {
  static Bgr of(int l1, int l2, int) {
    return {(148 * l1 + 190 * l2) >> 9, (175 * l1 + 67 * l2) >> 9, (38 * l1 + 245 * l2) >> 9};
  }
};
struct RedGreenColours {
  static Bgr of(int l1, int l2, int) { return {0, l2, l1}; }
};
struct RedBlueColours {
  static Bgr of(int l1, int l2, int) { return {l2, 0, l1}; }
};

// Variant 2 of these two families shows red-cyan colours; their callbacks
// stamp these codes before the call (red-green variants carry 1046 to 1050).
constexpr int32_t kRedGreenAsRedCyanCode = 1047;
constexpr int32_t kRedBlueAsRedCyanCode = 1014;

template <class Path, class Colours>
void combineRows(const ConversionSetup& s) {
  constexpr int kBytes = Path::kBytes;
  const int64_t rowBytes = s.rowBytes();
  platform::parallelFor(0, s.height, 3 * rowBytes, [&](int64_t y) {
    // The bound in a local: byte stores may alias the closure, and a bound
    // re-read each pixel keeps the row from being vectorised.
    const int32_t width = s.width;
    const uint8_t* e1 = s.pEye1Src + y * rowBytes;
    const uint8_t* e2 = s.pEye2Src + y * rowBytes;
    uint8_t* d = s.pEye1Dst + y * rowBytes;
    for (int32_t x = 0; x < width; ++x, e1 += kBytes, e2 += kBytes, d += kBytes) {
      const int l1 = pixelLuma(e1);
      const int l2 = pixelLuma(e2);
      const int t = Path::kCarriesAlpha ? (e1[3] + e2[3]) >> 1 : 255;
      const Bgr c = Colours::of(l1, l2, Path::kCarriesAlpha ? t : 1);
      d[0] = static_cast<uint8_t>(c.blue);
      d[1] = static_cast<uint8_t>(c.green);
      d[2] = static_cast<uint8_t>(c.red);
      if constexpr (kBytes == 4) d[3] = static_cast<uint8_t>(t);
    }
  });
}

template <class Colours>
int combineGlasses(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                   bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
                           [](auto path, const ConversionSetup& s) { combineRows<decltype(path), Colours>(s); });
}

// The family's own colours, or red-cyan ones when the destination carries
// `redCyanCode`; the code is read once, after the checks.
template <class OwnColours>
int combineSwitchable(int32_t redCyanCode, const MultiFrame* source, const MultiFrame* destination,
                      bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
                           [&](auto path, const ConversionSetup& s) {
                             using Path = decltype(path);
                             if (destination->format == redCyanCode) {
                               combineRows<Path, RedCyanColours>(s);
                             } else {
                               combineRows<Path, OwnColours>(s);
                             }
                           });
}

}  // namespace

int combineFromEyesToRedGreen(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                              bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return combineSwitchable<RedGreenColours>(kRedGreenAsRedCyanCode, source, destination, swapSourceEyes,
                                            swapDestinationEyes, alphaFlag, bytesPerPixel);
}

int combineFromEyesToRedBlue(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                             bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return combineSwitchable<RedBlueColours>(kRedBlueAsRedCyanCode, source, destination, swapSourceEyes,
                                           swapDestinationEyes, alphaFlag, bytesPerPixel);
}

int combineFromEyesToRedCyan(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                             bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return combineGlasses<RedCyanColours>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                        bytesPerPixel);
}

int combineFromEyesToYellowBlue(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return combineGlasses<YellowBlueColours>(source, destination, swapSourceEyes, swapDestinationEyes,
                                           alphaFlag, bytesPerPixel);
}

int combineFromEyesToSepiaBlue(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                               bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return combineGlasses<SepiaBlueColours>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                          bytesPerPixel);
}

int combineFromEyesToAmberBlue(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                               bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return combineGlasses<AmberBlueColours>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                          bytesPerPixel);
}

int combineFromEyesToLightYellowLilac(const MultiFrame* source, const MultiFrame* destination,
                                      bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag,
                                      int32_t bytesPerPixel) {
  return combineGlasses<YellowBlueColours>(source, destination, swapSourceEyes, swapDestinationEyes,
                                           alphaFlag, bytesPerPixel);
}

int combineFromEyesToGreenPurple(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                 bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return combineGlasses<GreenPurpleColours>(source, destination, swapSourceEyes, swapDestinationEyes,
                                            alphaFlag, bytesPerPixel);
}

}  // namespace stereo
