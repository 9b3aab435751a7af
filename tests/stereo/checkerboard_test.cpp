// The checkerboard combine: the eye by the parity of column plus row, a
// normalised five-point cross on interior pixels, the outermost ring left as
// it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/message.h"
#include "tests/stereo/helpers.h"

namespace {

using namespace stereotest;

void fill(GuardedImage& image, const std::function<uint8_t(int x, int y, int k)>& byte) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      for (int k = 0; k < image.bytesPerPixel(); ++k) image.pixel(x, y)[k] = byte(x, y, k);
}

bool interior(const GuardedImage& image, int x, int y) {
  return x > 0 && y > 0 && x < image.width() - 1 && y < image.height() - 1;
}

// Every byte of the border equals kUntouched; every interior byte equals
// `expected`, alpha 255 where the path writes opaque alpha.
void expectCheckerboard(const GuardedImage& out, const PathCase& path,
                        const std::function<int(int x, int y, int k)>& expected) {
  for (int y = 0; y < out.height(); ++y) {
    for (int x = 0; x < out.width(); ++x) {
      for (int k = 0; k < out.bytesPerPixel(); ++k) {
        const int want = !interior(out, x, y) ? kUntouched : (k == 3 && path.opaque()) ? 255 : expected(x, y, k);
        ASSERT_EQ(out.pixel(x, y)[k], want) << "pixel (" << x << ", " << y << ") byte " << k;
      }
    }
  }
}

int run(TwoEyeFrame& src, TwoEyeFrame& dst, bool swapS, bool swapD, const PathCase& path) {
  stereo::MultiFrame s = src.record(), d = dst.record();
  return stereo::combineFromEyesToCheckerboard(&s, &d, swapS, swapD, path.alphaFlag, path.bytesPerPixel);
}

// The cross reproduces any plane exactly (the neighbours' deviations cancel
// and the weights sum to 8), so each interior pixel shows its eye's ramp.
TEST(StereoCheckerboard, InteriorPixelsShowTheRampOfTheEyeTheirParityPicks) {
  struct Ramp {
    int base, perColumn, perRow, perByte;
    int at(int x, int y, int k) const { return base + perColumn * x + perRow * y + perByte * k; }
  };
  struct Case {
    int w, h;
    Ramp eye1, eye2;
  };
  const Case cases[] = {
      {9, 7, {10, 3, 5, 7}, {240, -2, -4, -5}},
      {200, 5, {5, 1, 3, 7}, {250, -1, -3, -5}},  // rows of several chunks and a pixel-by-pixel end
  };
  for (const Case& c : cases) {
    for (const PathCase& path : kPaths) {
      for (bool swapS : kFlags) {
        for (bool swapD : kFlags) {
          SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " path " + path.name +
                       (swapS ? " swapSourceEyes" : "") + (swapD ? " swapDestinationEyes" : ""));
          TwoEyeFrame src(c.w, c.h, path.bytesPerPixel), dst(c.w, c.h, path.bytesPerPixel, kUntouched);
          fill(src.eye1, [&](int x, int y, int k) { return uint8_t(c.eye1.at(x, y, k)); });
          fill(src.eye2, [&](int x, int y, int k) { return uint8_t(c.eye2.at(x, y, k)); });
          platform::MessageRecorder recorder;
          ASSERT_EQ(run(src, dst, swapS, swapD, path), 0);
          expectCheckerboard(swapD ? dst.eye2 : dst.eye1, path, [&](int x, int y, int k) {
            return ((x + y) % 2 == 0) != swapS ? c.eye1.at(x, y, k) : c.eye2.at(x, y, k);
          });
          const GuardedImage& other = swapD ? dst.eye1 : dst.eye2;
          EXPECT_EQ(other.bytes(), std::vector<uint8_t>(other.size(), kUntouched));
          EXPECT_TRUE(recorder.messages().empty());
          EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
        }
      }
    }
  }
}

// Flat areas keep their value: the picture is not darkened and an opaque
// frame stays opaque.
TEST(StereoCheckerboard, FlatAreasKeepTheirValue) {
  struct Flat {
    uint8_t eye1, eye2, alpha;
  };
  const Flat cases[] = {{200, 200, 255}, {0, 255, 255}, {255, 255, 255}, {200, 200, 77}};
  for (const Flat& c : cases) {
    for (const PathCase& path : kPaths) {
      SCOPED_TRACE(std::to_string(c.eye1) + "/" + std::to_string(c.eye2) + " alpha " + std::to_string(c.alpha) +
                   " path " + path.name);
      TwoEyeFrame src(6, 5, path.bytesPerPixel), dst(6, 5, path.bytesPerPixel, kUntouched);
      fill(src.eye1, [&](int, int, int k) { return k == 3 ? c.alpha : c.eye1; });
      fill(src.eye2, [&](int, int, int k) { return k == 3 ? c.alpha : c.eye2; });
      ASSERT_EQ(run(src, dst, false, false, path), 0);
      expectCheckerboard(dst.eye1, path, [&](int x, int y, int k) {
        return k == 3 ? c.alpha : (x + y) % 2 == 0 ? c.eye1 : c.eye2;
      });
    }
  }
}

// One white pixel on black shows where the five samples of each output pixel
// are taken and how much each weighs: 4 x 255 >> 3 in the centre, 255 >> 3
// beside it, and nothing where the parity picks the other eye.
TEST(StereoCheckerboard, SinglePixelReachesExactlyTheCrossOfItsOwnEye) {
  struct Lit {
    int x, y, value;
  };
  struct Impulse {
    int w, h;
    int eye, x, y;
    std::vector<Lit> lit;
  };
  const Impulse cases[] = {
      {7, 6, 1, 3, 2, {{2, 2, 31}, {4, 2, 31}, {3, 1, 31}, {3, 3, 31}}},  // odd position: only its neighbours
      {7, 6, 1, 2, 2, {{2, 2, 127}}},
      {7, 6, 2, 2, 2, {{1, 2, 31}, {3, 2, 31}, {2, 1, 31}, {2, 3, 31}}},
      {7, 6, 2, 3, 2, {{3, 2, 127}}},
      {7, 6, 1, 0, 3, {{1, 3, 31}}},  // a border pixel is read, never written
      {7, 6, 1, 4, 5, {{4, 4, 31}}},
      // A row is worked in 48-byte chunks from pixel 1: pixel 49 starts one at
      // either pixel size, and from pixel 289 a 300-pixel row goes pixel by pixel.
      {300, 5, 1, 49, 2, {{48, 2, 31}, {50, 2, 31}, {49, 1, 31}, {49, 3, 31}}},
      {300, 5, 2, 48, 2, {{47, 2, 31}, {49, 2, 31}, {48, 1, 31}, {48, 3, 31}}},
      {300, 5, 1, 48, 2, {{48, 2, 127}}},
      {300, 5, 2, 49, 2, {{49, 2, 127}}},
      {300, 5, 1, 289, 2, {{288, 2, 31}, {290, 2, 31}, {289, 1, 31}, {289, 3, 31}}},
      {300, 5, 2, 289, 2, {{289, 2, 127}}},
      {300, 5, 1, 298, 2, {{298, 2, 127}}},
      {300, 5, 2, 298, 2, {{297, 2, 31}, {298, 1, 31}, {298, 3, 31}}},
  };
  for (const Impulse& c : cases) {
    for (const PathCase& path : kPaths) {
      for (bool swapS : kFlags) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", eye " + std::to_string(c.eye) + " at (" +
                     std::to_string(c.x) + ", " + std::to_string(c.y) + ") path " + path.name +
                     (swapS ? " swapSourceEyes" : ""));
        TwoEyeFrame src(c.w, c.h, path.bytesPerPixel), dst(c.w, c.h, path.bytesPerPixel, kUntouched);
        GuardedImage& lit = (c.eye == 1) != swapS ? src.eye1 : src.eye2;
        std::fill(lit.pixel(c.x, c.y), lit.pixel(c.x, c.y) + path.bytesPerPixel, uint8_t{255});
        ASSERT_EQ(run(src, dst, swapS, false, path), 0);
        expectCheckerboard(dst.eye1, path, [&](int x, int y, int) {
          for (const Lit& l : c.lit)
            if (l.x == x && l.y == y) return l.value;
          return 0;
        });
      }
    }
  }
}

TEST(StereoCheckerboard, FramesWithoutInteriorAreLeftAlone) {
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{1, 1}, Size{2, 2}, Size{2, 7}, Size{7, 2}, Size{1, 5}, Size{3, 3}, Size{3, 4}}) {
    for (const PathCase& path : kPaths) {
      SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + " path " + path.name);
      TwoEyeFrame src(s.w, s.h, path.bytesPerPixel, 40), dst(s.w, s.h, path.bytesPerPixel, kUntouched);
      fill(src.eye2, [](int, int, int) { return uint8_t{220}; });
      ASSERT_EQ(run(src, dst, false, false, path), 0);
      // 3 x 3 has one interior pixel, at an even position: eye 1.
      expectCheckerboard(dst.eye1, path, [](int x, int y, int) { return (x + y) % 2 == 0 ? 40 : 220; });
      EXPECT_TRUE(dst.guardsIntact());
    }
  }
}

}  // namespace
