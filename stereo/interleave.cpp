// The interleaved layouts: lines (eye by row parity), columns (eye by column
// parity) and checkerboard (eye by the parity of column plus row). Parities
// count from the first pixel in memory; eye 1 takes the even positions.

#include <cstring>

#include "platform/parallel.h"
#include "stereo/layout_run.h"
#include "stereo/layouts.h"

namespace stereo {
namespace {

using detail::pixelAt;

// 48 bytes hold a whole, even number of pixels of either size, so a row goes
// 48 bytes at a time through byte masks that repeat with that period: which
// bytes belong to even pixels, and which are alpha bytes the path writes as
// 255.
template <class Path>
struct ChunkMasks {
  static constexpr int64_t kBytes = 48;
  uint8_t even[kBytes], alpha[kBytes];
};

template <class Path>
inline constexpr ChunkMasks<Path> kChunkMasks = [] {
  ChunkMasks<Path> m{};
  for (int64_t i = 0; i < ChunkMasks<Path>::kBytes; ++i) {
    m.even[i] = (i / Path::kBytes) % 2 == 0 ? 0xFF : 0;
    m.alpha[i] = Path::kBytes == 4 && !Path::kCarriesAlpha && i % 4 == 3 ? 0xFF : 0;
  }
  return m;
}();

// Pixels of `even` in the even columns and of `odd` in the odd ones, as the
// path copies them; the pixels after the last whole chunk go one by one.
template <class Path>
void alternatePixels(uint8_t* target, const uint8_t* even, const uint8_t* odd, int64_t width) {
  using U8x16 = uint8_t __attribute__((vector_size(16)));
  constexpr int64_t b = Path::kBytes, kChunk = ChunkMasks<Path>::kBytes;
  U8x16 fromEven[3], alpha[3];
  std::memcpy(fromEven, kChunkMasks<Path>.even, sizeof fromEven);
  std::memcpy(alpha, kChunkMasks<Path>.alpha, sizeof alpha);
  const int64_t whole = width * b / kChunk * kChunk;
  for (int64_t i = 0; i < whole; i += kChunk) {
    for (int v = 0; v < 3; ++v) {
      U8x16 e, o;
      std::memcpy(&e, even + i + 16 * v, sizeof e);
      std::memcpy(&o, odd + i + 16 * v, sizeof o);
      const U8x16 out = (e & fromEven[v]) | (o & ~fromEven[v]) | alpha[v];
      std::memcpy(target + i + 16 * v, &out, sizeof out);
    }
  }
  for (int64_t x = whole / b; x < width; ++x) copyPixels<Path>(target + x * b, ((x & 1) == 0 ? even : odd) + x * b, 1);
}

// Interior pixels of row y: each one the cross-smoothed sample of the eye its
// parity picks, all five samples from that eye. The neighbours of a pixel
// have the other parity, so every sample of a byte is picked with the same
// mask: `first` (the eye of pixel 1) for the even pixels counted from pixel 1,
// `second` for the odd ones. A straight loop over the bytes of a chunk, which
// the compiler vectorises; the bytes after the last whole chunk take their
// eye by pixel.
template <class Path>
void smoothCheckerRow(uint8_t* target, const uint8_t* eye1, const uint8_t* eye2, int32_t width, int64_t y) {
  constexpr int64_t b = Path::kBytes, kChunk = ChunkMasks<Path>::kBytes;
  constexpr const ChunkMasks<Path>& masks = kChunkMasks<Path>;
  const int64_t stride = int64_t{width} * b;
  const bool firstIsEye1 = ((1 + y) & 1) == 0;
  const uint8_t* first = (firstIsEye1 ? eye1 : eye2) + b;
  const uint8_t* second = (firstIsEye1 ? eye2 : eye1) + b;
  uint8_t* out = target + b;
  const int64_t bytes = (int64_t{width} - 2) * b;
  const int64_t whole = bytes / kChunk * kChunk;
  for (int64_t i = 0; i < whole; i += kChunk) {
    for (int64_t t = 0; t < kChunk; ++t) {
      const uint8_t m = masks.even[t];
      const int64_t at = i + t;
      const auto pick = [&](int64_t from) { return static_cast<uint8_t>((first[from] & m) | (second[from] & ~m)); };
      out[at] = crossSmooth(pick(at), pick(at - b), pick(at + b), pick(at - stride), pick(at + stride)) |
                masks.alpha[t];
    }
  }
  for (int64_t at = whole; at < bytes; ++at) {
    const uint8_t* e = (at / b) % 2 == 0 ? first : second;
    out[at] = crossSmooth(e[at], e[at - b], e[at + b], e[at - stride], e[at + stride]) | masks.alpha[at % kChunk];
  }
}

}  // namespace

int combineFromEyesToLines(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                           bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        platform::parallelFor(0, s.height, 3 * s.rowBytes(), [&](int64_t y) {
          const uint8_t* eye = (y & 1) == 0 ? s.pEye1Src : s.pEye2Src;
          copyPixels<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(eye, s, 0, y), s.width);
        });
      });
}

int combineFromEyesToColumns(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                             bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        platform::parallelFor(0, s.height, 3 * s.rowBytes(), [&](int64_t y) {
          alternatePixels<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(s.pEye1Src, s, 0, y),
                                pixelAt<Path>(s.pEye2Src, s, 0, y), s.width);
        });
      });
}

int combineFromEyesToCheckerboard(const MultiFrame* source, const MultiFrame* destination, bool swapSourceEyes,
                                  bool swapDestinationEyes, bool alphaFlag, int32_t bytesPerPixel) {
  return detail::runLayout(
      source, destination, swapSourceEyes, swapDestinationEyes, alphaFlag, bytesPerPixel,
      [](auto path, const ConversionSetup& s) {
        using Path = decltype(path);
        // The outermost ring keeps what it held: the filter reads one pixel
        // beyond each interior pixel.
        platform::parallelFor(1, s.height - 1, 9 * s.rowBytes(), [&](int64_t y) {
          smoothCheckerRow<Path>(pixelAt<Path>(s.pEye1Dst, s, 0, y), pixelAt<Path>(s.pEye1Src, s, 0, y),
                                 pixelAt<Path>(s.pEye2Src, s, 0, y), s.width, y);
        });
      });
}

}  // namespace stereo
