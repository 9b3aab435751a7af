/*
 * Holds the reference echo pass and a dispatcher to the library's passes so tests can compare
 * their bytes. plainEcho visits every output pixel, finds its source pixel from the sampling's
 * 16.16 positions, and writes one rule's result per byte. fastEcho picks blendEcho or addSubEcho
 * by the rule and hands on the same weights.
 */
#include "tests/echoloop/plain.h"

#include "platform/blend.h"

namespace echoloop::testing {
namespace {

// px = start + c x perColumn + r x perRow in wrapping 32-bit arithmetic.
int32_t position(int64_t start, int64_t perColumn, int64_t perRow, int32_t c, int32_t r) {
  // Unsigned arithmetic makes any overflow wrap modulo 2^32 instead of being undefined.
  const uint32_t p = static_cast<uint32_t>(start) + static_cast<uint32_t>(c) * static_cast<uint32_t>(perColumn) +
                     static_cast<uint32_t>(r) * static_cast<uint32_t>(perRow);
  return static_cast<int32_t>(p);
}

int32_t wrapCoordinate(int32_t v, int32_t n) {
  if (v >= 0 && v < n) return v;
  // A true remainder: v = -3, n = 5 gives -3 % 5 = -3, then 2.
  const int32_t r = v % n;
  return r < 0 ? r + n : r;
}

}  // namespace

void plainEcho(const PassImages& eye, int32_t width, int32_t height, const EchoSampling& s,
               const PassSettings& settings) {
  const int32_t bpp = settings.bytesPerPixel;
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      // The shift drops the 16.16 fraction, so negative positions round down before wrapping.
      const int32_t sx = wrapCoordinate(position(s.startX, s.xPerColumn, s.xPerRow, c, r) >> 16, width);
      const int32_t sy = wrapCoordinate(position(s.startY, s.yPerColumn, s.yPerRow, c, r) >> 16, height);
      const uint8_t* source = eye.source + (int64_t{sy} * width + sx) * bpp;
      const int64_t at = (int64_t{r} * width + c) * bpp;
      for (int32_t b = 0; b < bpp; ++b) {
        const int32_t sb = source[b], ib = eye.input[at + b];
        // Without alphaThroughRule, a 4-byte pixel's alpha byte copies the input unchanged.
        if (bpp == 4 && b == 3 && !settings.alphaThroughRule) {
          eye.output[at + b] = static_cast<uint8_t>(ib);
        } else if (settings.rule == Rule::Blend) {
          eye.output[at + b] = platform::blend256(sb, ib, settings.blendWeight);
        } else {
          eye.output[at + b] = addSubByte(sb, ib, settings.addWeight, settings.subWeight);
        }
      }
    }
  }
}

void fastEcho(std::span<const EchoEye> eyes, int32_t width, int32_t height, const PassSettings& settings) {
  if (settings.rule == Rule::Blend) {
    blendEcho(eyes, width, height, settings.blendWeight, settings.alphaThroughRule);
  } else {
    addSubEcho(eyes, width, height, settings.addWeight, settings.subWeight, settings.bytesPerPixel,
               settings.alphaThroughRule);
  }
}

}  // namespace echoloop::testing
