#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/buffer.h"
#include "platform/parallel.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layout_run.h"
#include "stereo/pixel.h"
#include "stereo/setup.h"

namespace stereo {
namespace {

// Both eyes' lumas pick ramp entries, and the pixel is their mean, weighted
// by the alphas where alpha is kept.
template <class Path>
void chromaDepthBlock(const uint32_t* ramp, const PixelBlock* eyes, PixelBlock* out) {
  // SSE2 has no gather: the lumas go through memory to plain loads of the ramp.
  U32x4 entries[2][4];
  for (int e = 0; e < 2; ++e) {
    U32x4 l[4];
    for (int k = 0; k < 4; ++k) l[k] = lumas(eyes[e].lane[k]);
    uint32_t index[16], entry[16];
    std::memcpy(index, l, sizeof index);
    for (int i = 0; i < 16; ++i) entry[i] = ramp[index[i]];
    std::memcpy(entries[e], entry, sizeof entry);
  }
  for (int k = 0; k < 4; ++k) {
    const U32x4 c1 = entries[0][k], c2 = entries[1][k];
    if constexpr (Path::kCarriesAlpha) {
      const U32x4 a1 = eyes[0].lane[k] >> 24, a2 = eyes[1].lane[k] >> 24;
      // Divided by 512, not 510: two opaque pixels give the mean or one
      // below. Each product is below 2^16, their sum is not.
      U32x4 colour{};
      for (int shift = 0; shift < 24; shift += 8) {
        const U32x4 sum = mul16((c1 >> shift) & 0xFF, a1) + mul16((c2 >> shift) & 0xFF, a2);
        colour |= (sum >> 9) << shift;
      }
      out[0].lane[k] = colour | (((a1 + a2) >> 1) << 24);
    } else {
      // The mean of each byte, rounded down, with no carry between bytes.
      out[0].lane[k] = ((c1 & c2) + (((c1 ^ c2) >> 1) & 0x7F7F7F7F)) | alphaBits<Path>(U32x4{});
    }
  }
}

template <class Path>
void chromaDepthRows(const ConversionSetup& s) {
  const uint32_t* ramp = chromaDepthRampWords.data();
  const int64_t rowBytes = s.rowBytes();
  platform::parallelFor(0, s.height, 3 * rowBytes, [&](int64_t y) {
    const int64_t at = y * rowBytes;
    detail::forEachBlock<Path>({s.pEye1Src + at, s.pEye2Src + at}, {s.pEye1Dst + at}, s.width,
                               [ramp](const PixelBlock* eyes, PixelBlock* out) {
                                 chromaDepthBlock<Path>(ramp, eyes, out);
                               });
  });
}

struct SplitMaps {
  uint8_t* depth;
  uint8_t* grey;
  int32_t width;
  int32_t height;
};

// Each view shows its row of the grey map shifted by the depth: -8 (eye 1)
// and -9 (eye 2) pixels at depth 0, none at 127, clamped to the row.
inline int64_t viewOffset1(int depth) { return (245 * depth - 31115) >> 12; }
inline int64_t viewOffset2(int depth) { return (265 * depth - 33655) >> 12; }

// Pixel x of both views, the way every pixel can be done.
template <class Path>
void viewPixel(const uint8_t* depth, const uint8_t* grey, const uint8_t* alpha, uint8_t* view1, uint8_t* view2,
               int64_t x, int64_t width) {
  constexpr int64_t b = Path::kBytes;
  const int d = depth[x];
  const int64_t x1 = std::clamp<int64_t>(x + viewOffset1(d), 0, width - 1);
  const int64_t x2 = std::clamp<int64_t>(x + viewOffset2(d), 0, width - 1);
  const uint8_t a = Path::kCarriesAlpha ? alpha[x * b + 3] : 255;
  // Eye 1 first: a destination with one buffer ends holding eye 2.
  writeGrey<Path>(view1 + x * b, grey[x1], a);
  writeGrey<Path>(view2 + x * b, grey[x2], a);
}

// One row of the maps, then of both views: a view reads only its own row of
// the maps. The depth map stays flat (zero); the grey map, which nothing else
// defines, takes the luma of the frame the alpha comes from.
template <class Path>
void splitRow(const SplitMaps& maps, int64_t y, const uint8_t* alphaSource, uint8_t* view1, uint8_t* view2) {
  constexpr int64_t b = Path::kBytes;
  const int64_t width = maps.width;
  uint8_t* depth = maps.depth + y * width;
  uint8_t* grey = maps.grey + y * width;
  const uint8_t* alpha = alphaSource + y * width * b;
  uint8_t* v1 = view1 + y * width * b;
  uint8_t* v2 = view2 + y * width * b;

  std::memset(depth, 0, static_cast<std::size_t>(width));
  int64_t x = 0;
  for (; x + kBlockPixels <= width; x += kBlockPixels) {
    PixelBlock l = loadBlock<Path>(alpha + x * b);
    for (U32x4& v : l.lane) v = lumas(v);
    const U32x4 bytes = gatherBytes<Path>(l);
    std::memcpy(grey + x, &bytes, sizeof bytes);
  }
  for (; x < width; ++x) grey[x] = static_cast<uint8_t>(pixelLuma(alpha + x * b));

  // A block whose sixteen depths are equal and whose shifted columns all lie
  // in the row reads sixteen consecutive greys per view; the others, the
  // first and last few columns among them, go pixel by pixel.
  x = 0;
  for (; x + kBlockPixels <= width; x += kBlockPixels) {
    uint64_t d[2];
    std::memcpy(d, depth + x, sizeof d);
    const uint64_t same = 0x0101010101010101u * (d[0] & 0xFF);
    const int64_t o1 = viewOffset1(static_cast<int>(d[0] & 0xFF)), o2 = viewOffset2(static_cast<int>(d[0] & 0xFF));
    const bool inRow = x + std::min(o1, o2) >= 0 && x + kBlockPixels - 1 + std::max(o1, o2) <= width - 1;
    if (d[0] != same || d[1] != same || !inRow) {
      for (int64_t i = x; i < x + kBlockPixels; ++i) viewPixel<Path>(depth, grey, alpha, v1, v2, i, width);
      continue;
    }
    U32x4 g1, g2;
    std::memcpy(&g1, grey + x + o1, sizeof g1);
    std::memcpy(&g2, grey + x + o2, sizeof g2);
    const PixelBlock source = loadBlock<Path>(alpha + x * b);
    PixelBlock out1 = spreadBytes<Path>(g1), out2 = spreadBytes<Path>(g2);
    for (int k = 0; k < 4; ++k) {
      const U32x4 a = alphaOf<Path>(source.lane[k]);
      out1.lane[k] = greyPixels(out1.lane[k]) | a;
      out2.lane[k] = greyPixels(out2.lane[k]) | a;
    }
    storeBlock<Path>(v1 + x * b, out1);
    storeBlock<Path>(v2 + x * b, out2);
  }
  for (; x < width; ++x) viewPixel<Path>(depth, grey, alpha, v1, v2, x, width);
}

}  // namespace

int splitFromChromaDepthToEyes(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                               bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  ConversionSetup s{};
  const int checked = Qov_Multi_InsideConversionFunctionsDataSetupInc(source, destination, swapSourceEyes,
                                                                      swapDestinationEyes, alphaFlag,
                                                                      bytesPerPixel, s);
  // Nothing to split, as for every other routine.
  if (checked != 0 || s.path == PixelPath::None || s.width <= 0 || s.height <= 0) return checked;

  const platform::Buffer<uint8_t> depth = platform::allocateZeroed<uint8_t>(platform::byteCount(s.width, s.height));
  const platform::Buffer<uint8_t> grey = platform::allocateZeroed<uint8_t>(platform::byteCount(s.width, s.height));
  if (depth == nullptr || grey == nullptr) return -1;
  const SplitMaps maps{depth.get(), grey.get(), s.width, s.height};

  // Neither swap changes the result: undoing each exchange, the alpha and the
  // grey come from the source record's own first eye (its second when that is
  // missing) and the eye-1 view goes to the destination's own first eye.
  const uint8_t* alphaSource = swapSourceEyes ? s.pEye2Src : s.pEye1Src;
  uint8_t* view1 = swapDestinationEyes ? s.pEye2Dst : s.pEye1Dst;
  uint8_t* view2 = swapDestinationEyes ? s.pEye1Dst : s.pEye2Dst;
  withPath(s.path, [&](auto path) {
    platform::parallelFor(0, s.height, int64_t{s.width} * (4 * decltype(path)::kBytes + 2), [&](int64_t y) {
      splitRow<decltype(path)>(maps, y, alphaSource, view1, view2);
    });
  });
  return 0;
}

int combineFromEyesToChromaDepth(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                 bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
                           [](auto path, const ConversionSetup& s) { chromaDepthRows<decltype(path)>(s); });
}

}  // namespace stereo
