// Where every pixel of a split or combine comes from, on frames whose pixels
// encode their eye, column and row: the width and height grids, both swap
// flags and every pixel path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message.h"
#include "tests/stereo/helpers.h"

namespace {

using namespace stereotest;
using testsupport::fillEncoded;

// Selects which coordinate a case's table is indexed by: x for Columns, y for Rows. The other
// coordinate of every pixel passes through unchanged.
enum class Axis { Columns, Rows };

// The column (or row) of the packed frame at each position of one eye image.
struct SplitCase {
  const char* name;
  stereo::LayoutRoutine run;
  Axis axis;
  int size;
  // Entry i is the packed column or row that position i of the first eye image shows. There is one
  // entry per position, so the length equals size.
  std::vector<int> firstEye;
  // The same for the second eye, starting at size >> 1. For size 5 that is column 2, which then
  // feeds both eyes: first-eye position 4 and second-eye positions 0 and 1.
  std::vector<int> secondEye;
};

// Each row follows one shift rule: the first eye's position i reads i >> 1, and the second's reads
// half + (i >> 1), where half = size >> 1. At size 1 half is 0, so both eyes show the single
// column.
const SplitCase kSplitCases[] = {
    {"side by side", stereo::splitFromSideBySideToEyes, Axis::Columns, 1, {0}, {0}},
    {"side by side", stereo::splitFromSideBySideToEyes, Axis::Columns, 4, {0, 0, 1, 1}, {2, 2, 3, 3}},
    {"side by side", stereo::splitFromSideBySideToEyes, Axis::Columns, 5, {0, 0, 1, 1, 2}, {2, 2, 3, 3, 4}},
    {"side by side", stereo::splitFromSideBySideToEyes, Axis::Columns, 6, {0, 0, 1, 1, 2, 2}, {3, 3, 4, 4, 5, 5}},
    {"top and bottom", stereo::splitFromTopBottomToEyes, Axis::Rows, 1, {0}, {0}},
    {"top and bottom", stereo::splitFromTopBottomToEyes, Axis::Rows, 3, {0, 0, 1}, {1, 1, 2}},
    {"top and bottom", stereo::splitFromTopBottomToEyes, Axis::Rows, 4, {0, 0, 1, 1}, {2, 2, 3, 3}},
    {"top and bottom", stereo::splitFromTopBottomToEyes, Axis::Rows, 5, {0, 0, 1, 1, 2}, {2, 2, 3, 3, 4}},
};

struct Tap {
  // Source eye 1 or 2 as numbered before the source swap is applied.
  int eye;
  int index;  // column or row of that eye
};

// The eye and column (or row) that each position of the packed frame shows.
struct CombineCase {
  const char* name;
  stereo::LayoutRoutine run;
  Axis axis;
  int size;
  // One tap per position along the axis, indexed by x for Columns and by y for Rows.
  std::vector<Tap> taps;
};

// The two-half combines store position i of the first eye at i >> 1 and of the second at half + (i
// >> 1), in increasing i, so the odd index wins. Size 4 gives eye 1 columns 1 and 3, then eye 2
// columns 1 and 3. At odd sizes the second pass overwrites position half: size 5 position 2 shows
// eye 2 column 1, and size 1 shows eye 2. Lines and columns alternate eyes from eye 1 at position
// 0, keeping the index.
const CombineCase kCombineCases[] = {
    {"side by side", stereo::combineFromEyesToSideBySide, Axis::Columns, 1, {{2, 0}}},
    {"side by side", stereo::combineFromEyesToSideBySide, Axis::Columns, 4, {{1, 1}, {1, 3}, {2, 1}, {2, 3}}},
    {"side by side", stereo::combineFromEyesToSideBySide, Axis::Columns, 5,
     {{1, 1}, {1, 3}, {2, 1}, {2, 3}, {2, 4}}},
    {"side by side", stereo::combineFromEyesToSideBySide, Axis::Columns, 6,
     {{1, 1}, {1, 3}, {1, 5}, {2, 1}, {2, 3}, {2, 5}}},
    {"top and bottom", stereo::combineFromEyesToTopBottom, Axis::Rows, 1, {{2, 0}}},
    {"top and bottom", stereo::combineFromEyesToTopBottom, Axis::Rows, 3, {{1, 1}, {2, 1}, {2, 2}}},
    {"top and bottom", stereo::combineFromEyesToTopBottom, Axis::Rows, 4, {{1, 1}, {1, 3}, {2, 1}, {2, 3}}},
    {"top and bottom", stereo::combineFromEyesToTopBottom, Axis::Rows, 5,
     {{1, 1}, {1, 3}, {2, 1}, {2, 3}, {2, 4}}},
    {"lines", stereo::combineFromEyesToLines, Axis::Rows, 1, {{1, 0}}},
    {"lines", stereo::combineFromEyesToLines, Axis::Rows, 2, {{1, 0}, {2, 1}}},
    {"lines", stereo::combineFromEyesToLines, Axis::Rows, 5, {{1, 0}, {2, 1}, {1, 2}, {2, 3}, {1, 4}}},
    {"columns", stereo::combineFromEyesToColumns, Axis::Columns, 1, {{1, 0}}},
    {"columns", stereo::combineFromEyesToColumns, Axis::Columns, 4, {{1, 0}, {2, 1}, {1, 2}, {2, 3}}},
    {"columns", stereo::combineFromEyesToColumns, Axis::Columns, 5, {{1, 0}, {2, 1}, {1, 2}, {2, 3}, {1, 4}}},
};

// The other dimension: odd, and more than one, so a swapped row or column shows.
constexpr int kAcross = 3;

// Builds the SCOPED_TRACE label, so a failing assertion names the layout, its size, the pixel path
// and whichever swap flags were set.
std::string traceOf(const char* name, int size, const PathCase& path, bool swapS, bool swapD) {
  return std::string(name) + " size " + std::to_string(size) + " path " + path.name +
         (swapS ? " swapSourceEyes" : "") + (swapD ? " swapDestinationEyes" : "");
}

// Every split case runs on every pixel path under all four swap combinations. The destination
// starts as kUntouched, so a position the routine skips fails pixelFrom rather than passing by
// chance.
TEST(StereoSpatialLayouts, SplitsDoubleTheirHalvesIntoBothEyes) {
  for (const SplitCase& c : kSplitCases) {
    // Only the split axis takes the table's size; the other dimension is kAcross.
    const int w = c.axis == Axis::Columns ? c.size : kAcross;
    const int h = c.axis == Axis::Rows ? c.size : kAcross;
    for (const PathCase& path : kPaths) {
      for (bool swapS : kFlags) {
        for (bool swapD : kFlags) {
          SCOPED_TRACE(traceOf(c.name, c.size, path, swapS, swapD));
          TwoEyeFrame src(w, h, path.bytesPerPixel), dst(w, h, path.bytesPerPixel, kUntouched);
          fillEncoded(src.eye1, 1);
          fillEncoded(src.eye2, 2);
          const auto before = std::make_pair(src.eye1.bytes(), src.eye2.bytes());
          stereo::MultiFrame s = src.record(), d = dst.record();
          platform::MessageRecorder recorder;

          // ASSERT returns from the whole test body, so the first failing combination also skips
          // all the remaining ones.
          ASSERT_EQ(c.run(&s, &d, swapS, swapD, path.alphaFlag, path.bytesPerPixel), 0);

          // The packed frame is read from the source's eye-2 buffer when swapped.
          const int packed = swapS ? 2 : 1;
          // The destination swap only exchanges which buffer receives the first eye; what each eye
          // holds is unchanged.
          const GuardedImage& first = swapD ? dst.eye2 : dst.eye1;
          const GuardedImage& second = swapD ? dst.eye1 : dst.eye2;
          for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
              // The position along the split axis picks the table entry and the other coordinate
              // is copied straight. For example, top and bottom at size 3 maps first-eye pixel (2,
              // 1) to packed pixel (2, 0).
              const int i = c.axis == Axis::Columns ? x : y;
              const int fx = c.axis == Axis::Columns ? c.firstEye[i] : x;
              const int fy = c.axis == Axis::Rows ? c.firstEye[i] : y;
              const int sx = c.axis == Axis::Columns ? c.secondEye[i] : x;
              const int sy = c.axis == Axis::Rows ? c.secondEye[i] : y;
              // With opaque() set, pixelFrom expects 255 in byte 3 in place of the encoded value.
              ASSERT_TRUE(pixelFrom(first, x, y, packed, fx, fy, path.opaque()));
              ASSERT_TRUE(pixelFrom(second, x, y, packed, sx, sy, path.opaque()));
            }
          }
          EXPECT_TRUE(recorder.messages().empty());
          // Both source buffers must come out byte for byte as filled.
          EXPECT_EQ(std::make_pair(src.eye1.bytes(), src.eye2.bytes()), before);
          EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
        }
      }
    }
  }
}

// This uses the same grid as the splits, but only one destination buffer receives the packed
// image.
TEST(StereoSpatialLayouts, CombinesPackBothEyesIntoOneImage) {
  for (const CombineCase& c : kCombineCases) {
    const int w = c.axis == Axis::Columns ? c.size : kAcross;
    const int h = c.axis == Axis::Rows ? c.size : kAcross;
    for (const PathCase& path : kPaths) {
      for (bool swapS : kFlags) {
        for (bool swapD : kFlags) {
          SCOPED_TRACE(traceOf(c.name, c.size, path, swapS, swapD));
          TwoEyeFrame src(w, h, path.bytesPerPixel), dst(w, h, path.bytesPerPixel, kUntouched);
          fillEncoded(src.eye1, 1);
          fillEncoded(src.eye2, 2);
          const auto before = std::make_pair(src.eye1.bytes(), src.eye2.bytes());
          stereo::MultiFrame s = src.record(), d = dst.record();
          platform::MessageRecorder recorder;

          ASSERT_EQ(c.run(&s, &d, swapS, swapD, path.alphaFlag, path.bytesPerPixel), 0);

          // With swapDestinationEyes the packed image lands in the eye-2 buffer, and the eye-1
          // buffer must stay untouched.
          const GuardedImage& packed = swapD ? dst.eye2 : dst.eye1;
          const GuardedImage& other = swapD ? dst.eye1 : dst.eye2;
          for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
              const Tap& t = c.taps[c.axis == Axis::Columns ? x : y];
              // 3 - eye exchanges 1 and 2, so a source swap flips every tap's eye and keeps its
              // index.
              const int eye = swapS ? 3 - t.eye : t.eye;
              const int sx = c.axis == Axis::Columns ? t.index : x;
              const int sy = c.axis == Axis::Rows ? t.index : y;
              ASSERT_TRUE(pixelFrom(packed, x, y, eye, sx, sy, path.opaque()));
            }
          }
          // The buffer without the packed image must still hold kUntouched in every byte.
          EXPECT_EQ(other.bytes(), std::vector<uint8_t>(other.size(), kUntouched));
          EXPECT_TRUE(recorder.messages().empty());
          EXPECT_EQ(std::make_pair(src.eye1.bytes(), src.eye2.bytes()), before);
          EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
        }
      }
    }
  }
}

}  // namespace
