// The luma key in process: its frame values against the worked numbers,
// closed forms of the zoom (unit scale, half turn, zero zoom), the worked
// pixels of a 1080p frame, and the frame against the plain one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "effects/lumakey/frame.h"
#include "shell/lifecycle.h"
#include "tests/lumakey/plain.h"
#include "tests/lumakey/support.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for possibly negative (a
// false -Wstringop-overflow), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/team.h"
#pragma GCC diagnostic pop

namespace lumakey::testing {
namespace {

using testsupport::GuardedImage;

TEST(KeySettings, FromTheParameters) {
  struct Expected {
    int32_t key, range, rangeInverse, maxZoom, rotationIndex, amount, depth;
    int32_t zoomAtKey;  // (R Zm I) >> 16: R I is at most 65536, so Zm or just below
  };
  struct Case {
    const char* what;
    Changes changes;
    Expected expected;
  };
  const Case cases[] = {
      {"defaults", {}, {76, 77, 851, 512, 0, 255, 127, 511}},
      {"Source Range 0: only the key and its neighbours",
       {{"Source Range", 0.0f}},
       {76, 1, 65536, 512, 0, 255, 127, 512}},
      {"Source Range 1", {{"Source Range", 1.0f}}, {76, 255, 257, 512, 0, 255, 127, 511}},
      {"Rotation 1: a half turn", {{"Rotation", 1.0f}}, {76, 77, 851, 512, 32768, 255, 127, 511}},
      {"Rotation 2/3: a whole turn", {{"Rotation", 2.0f / 3.0f}}, {76, 77, 851, 512, 0, 255, 127, 511}},
      {"Depth Zoom 0.5: no shift", {{"Depth Zoom", 0.5f}}, {76, 77, 851, 512, 0, 255, 0, 511}},
      {"Depth Zoom 0", {{"Depth Zoom", 0.0f}}, {76, 77, 851, 512, 0, 255, -127, 511}},
      {"Displacement 0, Max Zoom 1, Source Value 1",
       {{"Displacement", 0.0f}, {"Max Zoom", 1.0f}, {"Source Value", 1.0f}},
       {255, 77, 851, 1024, 0, 0, 127, 1023}},
      {"Max Zoom 0", {{"Max Zoom", 0.0f}}, {76, 77, 851, 0, 0, 255, 127, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KeySettings s = keySettings(with(c.changes));
    EXPECT_EQ(s.key, c.expected.key);
    EXPECT_EQ(s.band.range, c.expected.range);
    EXPECT_EQ(s.band.rangeInverse, c.expected.rangeInverse);
    EXPECT_EQ(s.band.zoom, c.expected.maxZoom);
    EXPECT_EQ(s.rotationIndex, c.expected.rotationIndex);
    EXPECT_EQ(s.amount, c.expected.amount);
    EXPECT_EQ(s.depth, c.expected.depth);
    EXPECT_EQ(zoomAt(s.band, 0), c.expected.zoomAtKey);
    EXPECT_EQ(zoomAt(s.band, s.band.range), 0);
  }
}

// The worked numbers of the defaults at 1920 x 1080.
TEST(KeySettings, TheWorkedZoomsAndShiftsOfTheDefaults) {
  const KeySettings s = keySettings(defaults());
  const KeyGeometry g = keyGeometry(1920, 1080, 0.3f, 0.7f, s.depth);
  EXPECT_EQ(g.half, 960);
  EXPECT_EQ(g.centreY, 540);
  EXPECT_EQ(g.centreX[0], 950);
  EXPECT_EQ(g.centreX[1], 969);
  EXPECT_EQ(halvedLuma(156, 156, 156), 76);
  EXPECT_EQ(halvedLuma(255, 255, 255), 125);
  // Luma 76, 0 and 125: distances 0, 76 and 49.
  EXPECT_EQ(zoomAt(s.band, 0), 511);
  EXPECT_EQ(zoomAt(s.band, 76), 6);
  EXPECT_EQ(zoomAt(s.band, 49), 186);
  EXPECT_EQ(zoomAt(s.band, s.band.range), 0);
  EXPECT_EQ((g.depthBase[0] * 511) >> 14, 39);
  EXPECT_EQ((g.depthBase[1] * 511) >> 14, -36);
  // "CtrX Left Eye" 0.5 on an even width: the eye's centre is the middle.
  EXPECT_EQ(keyGeometry(1920, 1080, 0.5f, 0.7f, s.depth).centreX[0], 960);
  EXPECT_EQ(keyGeometry(1920, 1080, 0.5f, 0.7f, s.depth).depthBase[0], 0);
}

// Pixels whose halved bytes are all 78 (luma 76, the default key), their
// low bits and alpha carrying an 11-bit number: n & 7 in the low bits, n >> 3
// in the alpha byte.
void fillKeyedNumbers(GuardedImage& image, const std::function<int(int, int)>& number) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int n = number(x, y);
      uint8_t* p = image.pixel(x, y);
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(156 + ((n >> k) & 1));
      p[3] = uint8_t(n >> 3);
    }
  }
}

int numberAt(const GuardedImage& image, int x, int y) {
  const uint8_t* p = image.pixel(x, y);
  return ((p[0] & 1) | ((p[1] & 1) << 1) | ((p[2] & 1) << 2)) + (p[3] << 3);
}

// At 1920 x 1080 with the defaults, frames whose pixels all have luma 76 and
// name their column, then their row: the worked pixels come from where the
// numbers say, and the one-pixel frame of the output is black.
TEST(Frame, TheWorkedPixelsOfA1080pFrame) {
  constexpr int W = 1920, H = 1080;
  State state(W, H, 4);
  ASSERT_TRUE(state.ok());
  GuardedImage in(W, H, 4), out1(W, H, 4), out2(W, H, 4);
  struct Worked {
    int eye, x, y, fromX, fromY;
  };
  const Worked worked[] = {{1, 1000, 540, 1088, 540}, {2, 1000, 540, 994, 540}, {1, 10, 5, 1032, 552}};
  for (bool columns : {true, false}) {
    SCOPED_TRACE(columns ? "columns" : "rows");
    fillKeyedNumbers(in, [&](int x, int y) { return columns ? x : y; });
    runEffect(state.get(), defaults(), {{in.data(), in.data()}, {out1.data(), out2.data()}}, W, H);
    for (const Worked& p : worked) {
      const GuardedImage& out = p.eye == 1 ? out1 : out2;
      EXPECT_EQ(numberAt(out, p.x, p.y), columns ? p.fromX : p.fromY)
          << "eye " << p.eye << " pixel (" << p.x << ", " << p.y << ")";
    }
    for (const GuardedImage* out : {&out1, &out2}) {
      for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}, {700, 0}, {0, 300}, {W - 1, 9}}) {
        EXPECT_EQ(std::memcmp(out->pixel(x, y), "\0\0\0\0", 4), 0) << "border pixel (" << x << ", " << y << ")";
      }
    }
    EXPECT_TRUE(in.guardsIntact() && out1.guardsIntact() && out2.guardsIntact());
  }
}

// Closed forms on a small frame of luma-76 pixels numbered by position, with
// "Source Range" 0 (the key's own pixels get z = Zm exactly) and "Depth Zoom"
// 0.5 (no shift): unit scale is the identity inside, a half turn mirrors
// through the eye's centre, zoom 0 takes the centre's pixel, and
// "Displacement" 0 passes the input through whatever the zoom.
TEST(Frame, ClosedFormsOfTheZoom) {
  constexpr int W = 21, H = 11;
  const Changes unit = {{"Source Range", 0.0f}, {"Depth Zoom", 0.5f}, {"Max Zoom", 0.25f}};
  struct Case {
    const char* what;
    Changes changes;
    int (*fromX)(int x, int cx);
    int (*fromY)(int y, int cy);
    bool whole;  // every pixel, border included, is the input's
  };
  const Case cases[] = {
      {"unit scale", {}, [](int x, int) { return x; }, [](int y, int) { return y; }, false},
      {"half turn", {{"Rotation", 1.0f}}, [](int x, int cx) { return ((2 * cx - x) % W + W) % W; },
       [](int y, int cy) { return ((2 * cy - y) % H + H) % H; }, false},
      {"zoom 0", {{"Max Zoom", 0.0f}}, [](int, int cx) { return cx; }, [](int, int cy) { return cy; }, false},
      {"Displacement 0", {{"Displacement", 0.0f}, {"Max Zoom", 0.8f}, {"Rotation", 0.3f}},
       [](int x, int) { return x; }, [](int y, int) { return y; }, true},
  };
  for (const Case& c : cases) {
    for (float ctrX : {0.5f, 0.0f}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", CtrX Left Eye " << ctrX);
      State state(W, H, 4);
      ASSERT_TRUE(state.ok());
      GuardedImage in(W, H, 4), out1(W, H, 4), out2(W, H, 4);
      fillKeyedNumbers(in, [](int x, int y) { return y * W + x; });
      const Values v = with(c.changes, with({{"CtrX Left Eye", ctrX}}, with(unit)));
      runEffect(state.get(), v, {{in.data(), in.data()}, {out1.data(), out2.data()}}, W, H);
      const int cx = keyGeometry(W, H, ctrX, 0.7f, 0).centreX[0];
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
          if (border && !c.whole) {
            EXPECT_EQ(std::memcmp(out1.pixel(x, y), "\0\0\0\0", 4), 0) << "(" << x << ", " << y << ")";
          } else {
            const int expected = border ? y * W + x : c.fromY(y, H / 2) * W + c.fromX(x, cx);
            EXPECT_EQ(numberAt(out1, x, y), expected) << "(" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

// Keys that select no pixel, and a transparent zoom that never shows below
// "Displacement" 1.
TEST(Frame, WhereNothingIsKeyedOrTheZoomIsTransparent) {
  constexpr int W = 13, H = 6;
  GuardedImage in(W, H, 4), out1(W, H, 4), out2(W, H, 4);
  for (std::size_t i = 0; i < in.size(); ++i) in.data()[i] = uint8_t(i * 97 + 5);
  {
    SCOPED_TRACE("Source Value 1 keys no luma below 255 - R");
    State state(W, H, 4);
    runEffect(state.get(), with({{"Source Value", 1.0f}, {"Source Range", 0.45f}}),
              {{in.data(), in.data()}, {out1.data(), out2.data()}}, W, H);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
        EXPECT_EQ(std::memcmp(out1.pixel(x, y), border ? (const uint8_t*)"\0\0\0\0" : in.pixel(x, y), 4), 0)
            << "(" << x << ", " << y << ")";
      }
    }
  }
  for (std::size_t i = 3; i < in.size(); i += 4) in.data()[i] = 0;
  for (float displacement : {0.0f, 0.4f, 0.99f}) {
    SCOPED_TRACE(::testing::Message() << "alpha 0, Displacement " << displacement);
    State state(W, H, 4);
    runEffect(state.get(), with({{"Displacement", displacement}, {"Rotation", 0.2f}}),
              {{in.data(), in.data()}, {out1.data(), out2.data()}}, W, H);
    EXPECT_EQ(out1.bytes(), in.bytes());
    EXPECT_EQ(out2.bytes(), in.bytes());
  }
}

// Beyond about 15 000 pixels the rotation products pass 32 bits, and beyond
// 32 767 the unturned path leaves its 16-bit products. "Max Zoom" 1 on key
// pixels (z = 1024) without shift: pixels (1, 1) and (W - 2, 1) of eye 1 come
// from 4 times their distance from its centre, wrapped.
TEST(Frame, VeryWideFramesKeepTheirGeometry) {
  constexpr int H = 3;
  struct Case {
    const char* what;
    int width;
    Changes changes;
    int centre, fromFirst, fromLast;
  };
  const Case cases[] = {
      {"a half turn: 8118 + 4 x 8117 and 8118 - 4 x 8280", 16400, {{"Rotation", 1.0f}}, 8118, 7786, 7798},
      {"unturned, wrapped twice: 50000 - 4 x 49999 and 50000 + 4 x 49998", 100000, {{"CtrX Left Eye", 0.5f}},
       50000, 50004, 49992},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int W = c.width;
    State state(W, H, 4);
    ASSERT_TRUE(state.ok());
    GuardedImage in(W, H, 4), out1(W, H, 4), out2(W, H, 4);
    fillKeyedNumbers(in, [](int, int) { return 0; });
    in.pixel(c.fromFirst, 1)[3] = 201;
    in.pixel(c.fromLast, 1)[3] = 202;
    const Values v = with(c.changes, with({{"Max Zoom", 1.0f}, {"Source Range", 0.0f}, {"Depth Zoom", 0.5f}}));
    ASSERT_EQ(keyGeometry(W, H, v[param::kCtrXLeftEye], 0.7f, 0).centreX[0], c.centre);
    runEffect(state.get(), v, {{in.data(), in.data()}, {out1.data(), out2.data()}}, W, H);
    EXPECT_EQ(out1.pixel(1, 1)[3], 201);
    EXPECT_EQ(out1.pixel(W - 2, 1)[3], 202);
  }
}

// Input eyes that change with the frame, with every luma and runs of equal
// pixels, so that keys, zooms, rotations and wraps all occur.
void fillInputs(GuardedImage& in1, GuardedImage& in2, int frame) {
  for (std::size_t i = 0; i < in1.size(); ++i) {
    const std::size_t pixel = i / std::size_t(in1.bytesPerPixel());
    in1.data()[i] = uint8_t((pixel / 3) * 37 + (i % 4) * 71 + std::size_t(frame) * 29 + (pixel >> 6));
    in2.data()[i] = uint8_t((i * 2654435761u + std::size_t(frame) * 40503u) >> 13);
  }
}

// Frame after frame with the parameters moving through keys, ranges, zooms,
// rotations, shifts and mixes: the zoom images (their border never written)
// and the output eyes against the plain ones, at 1, 3 and 8 threads. Between
// them the steps reach zooms of up to 4, turned and not, whose positions wrap
// more than once either way on both axes, a key that takes no pixel, and
// zoom 0. The widest frames take their rows in several runs of pixels, the
// last one short.
TEST(FrameAgainstPlain, SameBytesOverManyFramesOnOneThreeAndEightThreads) {
  const std::vector<Changes> steps = {
      {},
      {{"Rotation", 0.3f}, {"Displacement", 0.6f}},
      {{"Source Range", 0.05f}, {"Source Value", 0.2f}, {"Max Zoom", 1.0f}},
      {{"Depth Zoom", 0.0f}, {"CtrX Left Eye", 0.0f}, {"CtrX Right Eye", 1.0f}, {"Rotation", 0.77f}},
      {{"Displacement", 0.0f}},
      {{"Source Range", 1.0f}, {"Displacement", 0.93f}, {"Max Zoom", 0.1f}, {"Rotation", 1.0f}},
      {{"Max Zoom", 0.0f}, {"Displacement", 1.0f}},
      {{"Source Value", 1.0f}, {"Source Range", 0.3f}},
      {{"Source Value", 0.2f}, {"Source Range", 0.05f}, {"Max Zoom", 1.0f}, {"Rotation", 0.0f}},
  };
  struct Size {
    int32_t w, h;
  };
  for (Size size : {Size{1, 1}, {2, 3}, {3, 3}, {15, 7}, {67, 33}, {160, 120}, {259, 4}, {4097, 5}}) {
    for (int32_t bpp : {3, 4}) {
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp << ", " << threads
                                          << " threads");
        State state(size.w, size.h, bpp);
        ASSERT_TRUE(state.ok());
        GuardedImage in1(size.w, size.h, bpp), in2(size.w, size.h, bpp);
        GuardedImage out1(size.w, size.h, bpp), out2(size.w, size.h, bpp);
        GuardedImage ref1(size.w, size.h, bpp), ref2(size.w, size.h, bpp);
        GuardedImage zoom1(size.w, size.h, bpp), zoom2(size.w, size.h, bpp);
        uint8_t* const zooms[2] = {zoom1.data(), zoom2.data()};
        Values v = defaults();
        for (int frame = 0; frame < int(2 * steps.size()); ++frame) {
          v = with(steps[std::size_t(frame) % steps.size()], v);
          fillInputs(in1, in2, frame);
          testsupport::withTeam(threads, [&] {
            runEffect(state.get(), v, {{in1.data(), in2.data()}, {out1.data(), out2.data()}}, size.w, size.h);
          });
          runLumaKeyPlain(zooms, v, {{in1.data(), in2.data()}, {ref1.data(), ref2.data()}}, size.w, size.h, bpp);
          const std::size_t n = in1.size();
          ASSERT_EQ(std::vector<uint8_t>(state.get().zoomEye1.get(), state.get().zoomEye1.get() + n), zoom1.bytes())
              << "frame " << frame;
          ASSERT_EQ(std::vector<uint8_t>(state.get().zoomEye2.get(), state.get().zoomEye2.get() + n), zoom2.bytes())
              << "frame " << frame;
          ASSERT_EQ(out1.bytes(), ref1.bytes()) << "frame " << frame;
          ASSERT_EQ(out2.bytes(), ref2.bytes()) << "frame " << frame;
          ASSERT_TRUE(in1.guardsIntact() && in2.guardsIntact() && out1.guardsIntact() && out2.guardsIntact());
        }
      }
    }
  }
}

// Unturned frames too wide for the plain form's 32-bit products: 32 767
// pixels, the widest whose offsets go four at a time, and two from where
// "CtrX" at the ends of its reach puts the far columns more than 32 767 from
// their eye's centre (about 63 940 on). With "Source Range" 0, "Max Zoom"
// 0.25 and no shift, a pixel at the key (scale 1) or outside the band keeps
// its place and one at distance 1 (zoom 0) takes its eye's centre: every
// pixel of both zoom images is known. Bytes of 148 to 165 give lumas about
// the key 76, all three kinds among them.
TEST(Frame, WideUnturnedFramesKeepEveryColumnOnOneThreeAndEightThreads) {
  constexpr int H = 4;
  const Values v = with({{"Source Range", 0.0f},
                         {"Max Zoom", 0.25f},
                         {"Rotation", 0.0f},
                         {"Depth Zoom", 0.5f},
                         {"CtrX Left Eye", 0.0f},
                         {"CtrX Right Eye", 1.0f}});
  for (int W : {32767, 65535, 70000}) {
    const KeyGeometry g = keyGeometry(W, H, v[param::kCtrXLeftEye], v[param::kCtrXRightEye], 0);
    for (int32_t bpp : {3, 4}) {
      GuardedImage in1(W, H, bpp), in2(W, H, bpp), out1(W, H, bpp), out2(W, H, bpp);
      for (std::size_t i = 0; i < in1.size(); ++i) {
        in1.data()[i] = uint8_t(148 + ((i * 2654435761u) >> 13) % 18);
        in2.data()[i] = uint8_t(148 + ((i * 40503u + 7) >> 5) % 18);
      }
      const GuardedImage* const ins[2] = {&in1, &in2};
      for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(::testing::Message() << W << " x " << H << " x " << bpp << ", " << threads << " threads");
        State state(W, H, bpp);
        ASSERT_TRUE(state.ok());
        testsupport::withTeam(threads, [&] {
          runEffect(state.get(), v, {{in1.data(), in2.data()}, {out1.data(), out2.data()}}, W, H);
        });
        const uint8_t* const zooms[2] = {state.get().zoomEye1.get(), state.get().zoomEye2.get()};
        for (int e = 0; e < 2; ++e) {
          int kinds[3] = {}, wrong = 0, firstWrong = -1;
          for (int y = 1; y <= H - 2; ++y) {
            for (int x = 1; x <= W - 2; ++x) {
              const uint8_t* p = ins[e]->pixel(x, y);
              const int d = std::min(std::abs(halvedLuma(p[0], p[1], p[2]) - 76), 2);
              ++kinds[d];
              const uint8_t* from = d == 1 ? ins[e]->pixel(g.centreX[e], g.centreY) : p;
              if (std::memcmp(zooms[e] + (std::size_t(y) * W + x) * bpp, from, std::size_t(bpp)) != 0) {
                if (wrong++ == 0) firstWrong = x;
              }
            }
          }
          EXPECT_EQ(wrong, 0) << "eye " << e + 1 << ", the first at column " << firstWrong;
          EXPECT_TRUE(kinds[0] > 0 && kinds[1] > 0 && kinds[2] > 0) << "eye " << e + 1;
        }
        ASSERT_TRUE(in1.guardsIntact() && in2.guardsIntact() && out1.guardsIntact() && out2.guardsIntact());
      }
    }
  }
}

// What creation makes, through the shell: zero zoom images of the frame's
// size and pixel size, the library's table; no instance for 16-bit video.
TEST(Instance, CreationAndTeardown) {
  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    SCOPED_TRACE(::testing::Message() << "depth " << depth);
    shell::PlugObj* obj = shell::instantiate(kGlowPull1, {7, 5, depth, 1});
    ASSERT_NE(obj, nullptr);
    const LumaKeyState& state = stateOf(*obj);
    const int32_t bpp = depth == shell::kBitDepth32 ? 4 : 3;
    EXPECT_EQ(state.bytesPerPixel, bpp);
    const std::vector<uint8_t> zeros(std::size_t(7 * 5 * bpp), 0);
    EXPECT_EQ(std::vector<uint8_t>(state.zoomEye1.get(), state.zoomEye1.get() + zeros.size()), zeros);
    EXPECT_EQ(std::vector<uint8_t>(state.zoomEye2.get(), state.zoomEye2.get() + zeros.size()), zeros);
    EXPECT_EQ(state.sinCosTable, platform::sinCosTable());
    EXPECT_EQ(state.sinCosTable[8192].sinValue, 46340);
    EXPECT_EQ(state.sinCosTable[32768].cosValue, -65536);
    shell::deInstantiate(obj);
  }
  EXPECT_EQ(shell::instantiate(kGlowPull1, {7, 5, shell::kBitDepth16, 1}), nullptr);

  // A state the set-up only half filled; the sanitizer build reports
  // anything left behind.
  shell::PlugObj obj{};
  obj.frameWidth = 4;
  obj.frameHeight = 3;
  obj.bitDepth = 2;
  ASSERT_EQ(setupImages(obj), 0);
  stateOf(obj).zoomEye2.reset();
  kGlowPull1.hooks.teardown(obj);
  EXPECT_EQ(obj.effect, nullptr);
}

}  // namespace
}  // namespace lumakey::testing
