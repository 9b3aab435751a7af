/*
 * Fills a ConversionSetup from a source and a destination frame record. eyesOf takes each record's
 * two eye buffers, swaps them on request and lets a missing eye borrow its partner. The pixel-size
 * argument and the alpha flag then choose a PixelPath. A path other than None is accepted only
 * when the argument fits both records and every buffer holds the destination's eye-1 pixel count.
 * Bit-depth mismatches show a message without stopping.
 */
#include "stereo/setup.h"

#include <utility>

#include "platform/message.h"

namespace stereo {
namespace {

struct EyePair {
  uint8_t* first;
  uint8_t* second;
  int64_t firstPixels;   // what each buffer holds by its record's size fields
  int64_t secondPixels;
};

// A non-positive side counts as 0 pixels, and the 64-bit product keeps 65536 x 65536 from
// overflowing.
int64_t pixels(int32_t w, int32_t h) { return w > 0 && h > 0 ? int64_t{w} * h : 0; }

EyePair eyesOf(const MultiFrame& record, bool swap) {
  EyePair p{record.pEye1_FrameData, record.pEye2_FrameData, pixels(record.eye1Width, record.eye1Height),
            pixels(record.eye2Width, record.eye2Height)};
  if (swap) {
    std::swap(p.first, p.second);
    std::swap(p.firstPixels, p.secondPixels);
  }
  // A missing eye stands in for by the other of its pair.
  if (p.first == nullptr) {
    p.first = p.second;
    p.firstPixels = p.secondPixels;
  } else if (p.second == nullptr) {
    p.second = p.first;
    p.secondPixels = p.firstPixels;
  }
  return p;
}

PixelPath pathFor(int32_t bytesPerPixel, bool alphaFlag) {
  if (bytesPerPixel == 4) return alphaFlag ? PixelPath::KeepAlpha : PixelPath::OpaqueAlpha;
  if (bytesPerPixel == 3) return PixelPath::ThreeBytes;
  return PixelPath::None;
}

}  // namespace

int Qov_Multi_InsideConversionFunctionsDataSetupInc(const MultiFrame* source, const MultiFrame* destination,
                                                    bool swapSourceEyes, bool swapDestinationEyes,
                                                    bool alphaFlag, int32_t bytesPerPixel,
                                                    ConversionSetup& out) {
  if (source == nullptr || destination == nullptr) return -1;
  const EyePair src = eyesOf(*source, swapSourceEyes);
  const EyePair dst = eyesOf(*destination, swapDestinationEyes);
  // Source sizes enter only through the buffer-size check below.
  out.width = destination->eye1Width;
  out.height = destination->eye1Height;
  out.bytesPerPixel = bytesPerPixel;

  if (destination->bytesPerPixel != source->bytesPerPixel) {
    platform::showMessage(kSetupCaption, kBitDepthRecordsText);
  }
  if (bytesPerPixel != destination->bytesPerPixel) {
    platform::showMessage(kSetupCaption, kBitDepthArgumentText);
  }
  // After eyesOf fills in a missing eye, `first` is null only when both eyes were null.
  if (src.first == nullptr) {
    platform::showMessage(kSetupCaption, kNoSourceText);
    return -1;
  }
  if (dst.first == nullptr) {
    platform::showMessage(kSetupCaption, kNoDestinationText);
    return -1;
  }
  out.pEye1Src = src.first;
  out.pEye2Src = src.second;
  out.pEye1Dst = dst.first;
  out.pEye2Dst = dst.second;
  out.path = pathFor(bytesPerPixel, alphaFlag);
  // Pixel sizes other than 3 or 4 answer 0 here, before the size checks.
  if (out.path == PixelPath::None) return 0;

  // Running at a pixel size larger than the buffers hold would read or write
  // past them.
  if (bytesPerPixel > source->bytesPerPixel || bytesPerPixel > destination->bytesPerPixel) return -1;
  // For a 1920 x 1080 destination eye 1, each of the four buffers must hold 2,073,600 pixels.
  const int64_t needed = out.pixelCount();
  if (src.firstPixels < needed || src.secondPixels < needed || dst.firstPixels < needed ||
      dst.secondPixels < needed) {
    return -1;
  }
  return 0;
}

}  // namespace stereo
