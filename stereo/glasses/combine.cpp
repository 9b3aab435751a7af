#include <cstdint>

#include "platform/parallel.h"
#include "stereo/glasses/glasses.h"
#include "stereo/pixel.h"
#include "stereo/setup.h"

namespace stereo {
namespace {

struct Bgr {
  uint8_t blue, green, red;
};

// Keeps the low eight bits, the non-negative remainder also of a negative value.
constexpr uint8_t lowByte(int value) { return static_cast<uint8_t>(value); }

// Colour formulas from the two lumas (0 to 254) and, on path A, the mean alpha
// t. kWithAlpha is true on path A only.
struct RedCyanColours {
  template <bool kWithAlpha>
  static Bgr of(int l1, int l2, int) { return {lowByte(l2), lowByte(l2), lowByte(l1)}; }
};
// Also light-yellow-lilac.
struct YellowBlueColours {
  template <bool kWithAlpha>
  static Bgr of(int l1, int l2, int) { return {lowByte(l2), lowByte(l1), lowByte(l1)}; }
};
// The first eye enters with weight 1, so the bytes stay at or below 19, 53, 78.
struct SepiaBlueColours {
  template <bool kWithAlpha>
  static Bgr of(int l1, int l2, int) {
    return {lowByte((l1 + 20 * l2) / 275), lowByte((l1 + 66 * l2) / 321), lowByte((l1 + 112 * l2) / 367)};
  }
};
// Unshifted, unclamped products: only their low eight bits are kept.
struct AmberBlueColours {
  template <bool kWithAlpha>
  static Bgr of(int l1, int l2, int t) {
    if constexpr (kWithAlpha) {
      return {lowByte(l2 * t), lowByte(69 * l1 * t), lowByte(-120 * l1 * t)};
    } else {
      return {lowByte(l2), lowByte(69 * l1), lowByte(-120 * l1)};
    }
  }
};
// Weight pairs sum to less than 512, so no byte exceeds 167, 120, 140.
struct GreenPurpleColours {
  template <bool kWithAlpha>
  static Bgr of(int l1, int l2, int) {
    return {lowByte((148 * l1 + 190 * l2) >> 9), lowByte((175 * l1 + 67 * l2) >> 9),
            lowByte((38 * l1 + 245 * l2) >> 9)};
  }
};
struct RedGreenColours {
  template <bool kWithAlpha>
  static Bgr of(int l1, int l2, int) { return {0, lowByte(l2), lowByte(l1)}; }
};
struct RedBlueColours {
  template <bool kWithAlpha>
  static Bgr of(int l1, int l2, int) { return {lowByte(l2), 0, lowByte(l1)}; }
};

// Variant 2 of these two families shows red-cyan colours; their callbacks
// stamp these codes before the call (red-green variants carry 1046 to 1050).
constexpr int32_t kRedGreenAsRedCyanCode = 1047;
constexpr int32_t kRedBlueAsRedCyanCode = 1014;

template <class Path, class Colours>
void combineRows(const ConversionSetup& s) {
  constexpr int kBytes = Path::kBytes;
  const int64_t rowBytes = s.rowBytes();
  platform::parallelFor(0, s.height, [&](int64_t y) {
    // The bound in a local: byte stores may alias the closure, and a bound
    // re-read each pixel keeps the row from being vectorised.
    const int32_t width = s.width;
    const uint8_t* e1 = s.pEye1Src + y * rowBytes;
    const uint8_t* e2 = s.pEye2Src + y * rowBytes;
    uint8_t* d = s.pEye1Dst + y * rowBytes;
    for (int32_t x = 0; x < width; ++x, e1 += kBytes, e2 += kBytes, d += kBytes) {
      const int l1 = pixelLuma(e1);
      const int l2 = pixelLuma(e2);
      int t = 255;
      if constexpr (Path::kCarriesAlpha) t = (e1[3] + e2[3]) >> 1;
      const Bgr c = Colours::template of<Path::kCarriesAlpha>(l1, l2, t);
      d[0] = c.blue;
      d[1] = c.green;
      d[2] = c.red;
      if constexpr (kBytes == 4) d[3] = lowByte(t);
    }
  });
}

template <class Colours>
void combineAllRows(const ConversionSetup& s) {
  if (s.pixelCount() == 0) return;
  withPath(s.path, [&](auto path) { combineRows<decltype(path), Colours>(s); });
}

template <class Colours>
int combineGlasses(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                   bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  ConversionSetup s{};
  const int checked = Qov_Multi_InsideConversionFunctionsDataSetupInc(source, destination, swapSourceEyes,
                                                                      swapDestinationEyes, alphaFlag,
                                                                      bytesPerPixel, s);
  if (checked != 0) return checked;
  combineAllRows<Colours>(s);
  return 0;
}

// The family's own colours, or red-cyan ones when the destination carries
// `redCyanCode`; the code is read once, after the checks.
template <class OwnColours>
int combineSwitchable(int32_t redCyanCode, const MultiFrame* source, const MultiFrame* destination,
                      bool swapSourceEyes, bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  ConversionSetup s{};
  const int checked = Qov_Multi_InsideConversionFunctionsDataSetupInc(source, destination, swapSourceEyes,
                                                                      swapDestinationEyes, alphaFlag,
                                                                      bytesPerPixel, s);
  if (checked != 0) return checked;
  const int32_t code = destination->format;
  if (code == redCyanCode) {
    combineAllRows<RedCyanColours>(s);
  } else {
    combineAllRows<OwnColours>(s);
  }
  return 0;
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
