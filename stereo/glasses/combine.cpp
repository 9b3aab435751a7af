#include <cstdint>

#include "platform/parallel.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layout_run.h"
#include "stereo/pixel.h"

namespace stereo {
namespace {

// A colour formula's bytes on every lane, each already in 0 to 255.
struct Bgr {
  U32x4 blue, green, red;
};

// Colour formulas from the two lumas (0 to 254) and a factor: the mean alpha
// t where alpha is kept, 1 on the opaque and 3-byte paths. Only amber-blue's products take it.
// Products run in 16 bits (mul16): every one stays below 2^16, or only its
// low eight bits are kept.
struct RedCyanColours {
  static Bgr of(U32x4 l1, U32x4 l2, U32x4) { return {l2, l2, l1}; }
};
// Also light-yellow-lilac.
struct YellowBlueColours {
  static Bgr of(U32x4 l1, U32x4 l2, U32x4) { return {l2, l1, l1}; }
};
// The first eye enters with weight 1, so the bytes stay at or below 19, 53, 78.
struct SepiaBlueColours {
  static Bgr of(U32x4 l1, U32x4 l2, U32x4) {
    return {quotient<275>(l1 + mul16(l2, 20)), quotient<321>(l1 + mul16(l2, 66)), quotient<367>(l1 + mul16(l2, 112))};
  }
  // Numerators stay below 2^15, so the division runs in 16 bits.
  template <uint16_t kDivisor>
  static U32x4 quotient(U32x4 n) {
    return reinterpret_cast<U32x4>(reinterpret_cast<U16x8>(n) / kDivisor);
  }
};
// Unshifted, unclamped products: only their low eight bits are kept, and
// -120 is 136 in eight bits.
struct AmberBlueColours {
  static Bgr of(U32x4 l1, U32x4 l2, U32x4 factor) {
    const U32x4 l1f = mul16(l1, factor);
    return {mul16(l2, factor) & 0xFF, mul16(l1f, 69) & 0xFF, mul16(l1f, 136) & 0xFF};
  }
};
// Weight pairs sum to less than 512, so no byte exceeds 167, 120, 140; each
// product fits in 16 bits and their sum in the 32-bit lane.
struct GreenPurpleColours {
  static Bgr of(U32x4 l1, U32x4 l2, U32x4) {
    return {(mul16(l1, 148) + mul16(l2, 190)) >> 9, (mul16(l1, 175) + mul16(l2, 67)) >> 9,
            (mul16(l1, 38) + mul16(l2, 245)) >> 9};
  }
};
struct RedGreenColours {
  static Bgr of(U32x4 l1, U32x4 l2, U32x4) { return {U32x4{}, l2, l1}; }
};
struct RedBlueColours {
  static Bgr of(U32x4 l1, U32x4 l2, U32x4) { return {l2, U32x4{}, l1}; }
};

// Variant 2 of these two families shows red-cyan colours; their callbacks
// stamp these codes before the call (red-green variants carry 1046 to 1050).
constexpr int32_t kRedGreenAsRedCyanCode = 1047;
constexpr int32_t kRedBlueAsRedCyanCode = 1014;

template <class Path, class Colours>
void combineBlock(const PixelBlock* eyes, PixelBlock* out) {
  for (int k = 0; k < 4; ++k) {
    const U32x4 p1 = eyes[0].lane[k], p2 = eyes[1].lane[k];
    const U32x4 t = ((p1 >> 24) + (p2 >> 24)) >> 1;
    const Bgr c = Colours::of(lumas(p1), lumas(p2), Path::kCarriesAlpha ? t : U32x4{} + 1);
    out[0].lane[k] = c.blue | (c.green << 8) | (c.red << 16) | alphaBits<Path>(t);
  }
}

template <class Path, class Colours>
void combineRows(const ConversionSetup& s) {
  const int64_t rowBytes = s.rowBytes();
  platform::parallelFor(0, s.height, 3 * rowBytes, [&](int64_t y) {
    const int64_t at = y * rowBytes;
    detail::forEachBlock<Path>({s.pEye1Src + at, s.pEye2Src + at}, {s.pEye1Dst + at}, s.width,
                               [](const PixelBlock* in, PixelBlock* out) { combineBlock<Path, Colours>(in, out); });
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
