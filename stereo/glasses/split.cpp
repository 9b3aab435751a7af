/*
 * Splits an anaglyph image into two grey eye images, one grey per channel rule. Each public
 * splitter picks a Greys policy and passes it to splitGlasses, which hands detail::runLayout a row
 * routine; runLayout runs set-up and instantiates that routine for the chosen pixel path.
 * splitRows processes rows in parallel, and forEachBlock feeds each source row to splitBlock
 * sixteen pixels at a time. splitBlock then stores the same source alpha into both eyes, beside
 * the grey values the policy draws from the source.
 */
#include <cstdint>

#include "platform/parallel.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layout_run.h"
#include "stereo/pixel.h"
#include "stereo/setup.h"

namespace stereo {
namespace {

// Where each family's two grey images come from, on every lane of a vector
// of anaglyph pixels.
struct RedGreenGreys {
  // Lanes hold blue in the low byte, then green, red and alpha. For the lane 0xFF5AC80A (red 90,
  // green 200, blue 10), first gives 90 and second gives 200.
  static U32x4 first(U32x4 s) { return (s >> 16) & 0xFF; }
  static U32x4 second(U32x4 s) { return (s >> 8) & 0xFF; }
};
struct RedBlueGreys {
  static U32x4 first(U32x4 s) { return (s >> 16) & 0xFF; }
  static U32x4 second(U32x4 s) { return s & 0xFF; }
};
struct RedCyanGreys {
  // For blue 10 and green 200, second gives (10 + 200) >> 1 = 105; the truncation means 255 and
  // 254 also give 254.
  static U32x4 first(U32x4 s) { return (s >> 16) & 0xFF; }
  // Summed in the 32-bit lane, so 255 + 255 does not wrap.
  static U32x4 second(U32x4 s) { return ((s & 0xFF) + ((s >> 8) & 0xFF)) >> 1; }
};
struct YellowBlueGreys {
  static U32x4 first(U32x4 s) { return s & 0xFF; }
  static U32x4 second(U32x4 s) { return (s >> 8) & 0xFF; }
};

// Works lane by lane, so it gives the same result for the transposed lane order of 3-byte blocks.
// eyes[0] and eyes[1] line up with the output rows pEye1Dst and pEye2Dst that splitRows passes to
// forEachBlock. On the 3-byte path alphaOf is zero, and storeBlock drops the top byte anyway.
template <class Path, class Greys>
void splitBlock(const PixelBlock* source, PixelBlock* eyes) {
  for (int k = 0; k < 4; ++k) {
    const U32x4 p = source[0].lane[k];
    const U32x4 alpha = alphaOf<Path>(p);
    eyes[0].lane[k] = greyPixels(Greys::first(p)) | alpha;
    eyes[1].lane[k] = greyPixels(Greys::second(p)) | alpha;
  }
}

template <class Path, class Greys>
void splitRows(const ConversionSetup& s) {
  const int64_t rowBytes = s.rowBytes();
  // Each row touches only the bytes at y times rowBytes in the source and in both eye images, so
  // rows can run in any order. All three images are addressed with the one row size.
  platform::parallelFor(0, s.height, 3 * rowBytes, [&](int64_t y) {
    const int64_t at = y * rowBytes;
    // Blocks are read whole before their eyes are stored, eye 2 last: a
    // destination eye may be the source, and a one-buffer destination ends
    // with the second grey.
    detail::forEachBlock<Path>({s.pEye1Src + at}, {s.pEye1Dst + at, s.pEye2Dst + at}, s.width,
                               [](const PixelBlock* in, PixelBlock* out) { splitBlock<Path, Greys>(in, out); });
  });
}

template <class Greys>
int splitGlasses(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                 bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  // The generic lambda receives a path tag, and decltype(path) selects the matching splitRows
  // instantiation. runLayout then answers -1 on a set-up refusal, and 0 otherwise.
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
  // Uses the red-cyan rule: eye 1 takes red, and eye 2 takes the truncated mean of blue and green.
  return splitGlasses<RedCyanGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                    bytesPerPixel);
}

int splitFromLightYellowLilacToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                    bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  // Uses the yellow-blue rule: eye 1 takes the blue byte, and eye 2 the green byte.
  return splitGlasses<YellowBlueGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                       bytesPerPixel);
}

int splitFromGreenPurpleToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                               bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  // Uses the red-green rule: eye 1 takes the red byte, and eye 2 the green byte.
  return splitGlasses<RedGreenGreys>(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag,
                                     bytesPerPixel);
}

}  // namespace stereo
