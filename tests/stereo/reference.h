/*
 * Gives each layout routine a plain serial counterpart that works on four images whose eye swaps
 * are already applied through pointer order. The thread test calls one through a Reference pointer
 * on its own scene and compares all four buffers byte for byte. Every pixel store except the
 * whole-frame copies goes through Images::put, so the 4-byte alpha rule sits in one place. The
 * combines depend on their pass order, because later stores replace earlier ones.
 */
#pragma once
// Straightforward one-thread versions of the layout routines, written pass by
// pass in the order the layouts are defined (a later write simply overwrites
// an earlier one), for comparison with the row-parallel routines on random
// frames of any size.

#include <cstdint>
#include <cstring>

namespace stereotest {

// The four images after the eye swaps, all width x height pixels.
struct Images {
  const uint8_t* src1;
  const uint8_t* src2;
  uint8_t* dst1;
  uint8_t* dst2;
  // Stored as int64_t so that y * width + x and the byte offset are computed in 64 bits.
  int64_t width, height;
  int bytesPerPixel;
  // Consulted only when bytesPerPixel is 4. When it is false, put writes alpha 255 and the
  // checkerboard filters three channels.
  bool alphaFlag;

  // Byte offset of pixel (x, y) in a tightly packed image with no row padding. For example, width
  // 5, 4 bytes and pixel (2, 1) give (5 + 2) * 4 = 28.
  const uint8_t* at(const uint8_t* image, int64_t x, int64_t y) const {
    return image + (y * width + x) * bytesPerPixel;
  }
  uint8_t* at(uint8_t* image, int64_t x, int64_t y) const { return image + (y * width + x) * bytesPerPixel; }
  // One pixel written the way the path writes it.
  void put(uint8_t* d, const uint8_t* s) const {
    // A 4-byte pixel without the alpha flag copies three colour bytes and gets alpha 255; every
    // other case copies the whole pixel.
    std::memcpy(d, s, bytesPerPixel == 4 && !alphaFlag ? 3 : bytesPerPixel);
    if (bytesPerPixel == 4 && !alphaFlag) d[3] = 255;
  }
};

using Reference = void (*)(const Images&);

// Copies both eyes whole with memcpy, so no alpha is forced on any path.
inline void referenceFramesCopy(const Images& m) {
  const std::size_t n = std::size_t(m.width * m.height * m.bytesPerPixel);
  std::memcpy(m.dst1, m.src1, n);
  std::memcpy(m.dst2, m.src2, n);
}

// Only dst1 is written; dst2 keeps whatever it held.
inline void referenceCopyOutput(const Images& m) {
  std::memcpy(m.dst1, m.src1, std::size_t(m.width * m.height * m.bytesPerPixel));
}

// Doubles each half horizontally. With width 5 and half 2, dst2's columns read 2, 2, 3, 3, 4, so
// the odd middle column appears in both eyes.
inline void referenceSideBySideSplit(const Images& m) {
  const int64_t half = m.width >> 1;
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, x, y), m.at(m.src1, x >> 1, y));
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst2, x, y), m.at(m.src1, half + (x >> 1), y));
}

// Both passes store at x >> 1, so the later column of each pair wins. At odd widths the second
// pass then overwrites the first pass's last column at half.
inline void referenceSideBySideCombine(const Images& m) {
  const int64_t half = m.width >> 1;
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, x >> 1, y), m.at(m.src1, x, y));
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, half + (x >> 1), y), m.at(m.src2, x, y));
}

inline void referenceTopBottomSplit(const Images& m) {
  const int64_t half = m.height >> 1;
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, x, y), m.at(m.src1, x, y >> 1));
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst2, x, y), m.at(m.src1, x, half + (y >> 1)));
}

inline void referenceTopBottomCombine(const Images& m) {
  const int64_t half = m.height >> 1;
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, x, y >> 1), m.at(m.src1, x, y));
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, x, half + (y >> 1)), m.at(m.src2, x, y));
}

inline void referenceLines(const Images& m) {
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, x, y), m.at(y % 2 == 0 ? m.src1 : m.src2, x, y));
}

inline void referenceColumns(const Images& m) {
  for (int64_t y = 0; y < m.height; ++y)
    for (int64_t x = 0; x < m.width; ++x) m.put(m.at(m.dst1, x, y), m.at(x % 2 == 0 ? m.src1 : m.src2, x, y));
}

// Writes only interior pixels. Each takes the eye chosen by (x + y) parity and blurs it with
// weight 4 at the centre and 1 for each of the four neighbours, divided by 8: a centre of 100 with
// neighbours of 0 gives 50. Border rows and columns, and every pixel when a dimension is below 3,
// keep their previous bytes.
inline void referenceCheckerboard(const Images& m) {
  const int filtered = m.bytesPerPixel == 4 && m.alphaFlag ? 4 : 3;
  for (int64_t y = 1; y + 1 < m.height; ++y) {
    for (int64_t x = 1; x + 1 < m.width; ++x) {
      const uint8_t* eye = (x + y) % 2 == 0 ? m.src1 : m.src2;
      uint8_t* d = m.at(m.dst1, x, y);
      for (int k = 0; k < filtered; ++k) {
        // The sum is at most 8 * 255 = 2040, well inside int, and dividing by 8 brings it back to
        // 0..255.
        const int sum = 4 * m.at(eye, x, y)[k] + m.at(eye, x - 1, y)[k] + m.at(eye, x + 1, y)[k] +
                        m.at(eye, x, y - 1)[k] + m.at(eye, x, y + 1)[k];
        d[k] = static_cast<uint8_t>(sum / 8);
      }
      // Without the alpha flag the 4-byte path stores opaque alpha rather than a filtered one.
      if (m.bytesPerPixel == 4 && !m.alphaFlag) d[3] = 255;
    }
  }
}

}  // namespace stereotest
