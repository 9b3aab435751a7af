// Qov3DRipple1, Qov3DRipple2 and Qov3DRipple3 as a host sees them: loaded
// with dlopen and driven through plugMain alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/sinewarp/coordinates.h"
#include "tests/support/frames.h"
#include "tests/support/identity.h"
#include "tests/support/session.h"

namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

std::string pathOf(const std::string& name) { return std::string(QOV_PLUGIN_DIR) + "/" + name + ".so"; }

// The effect rows of each, then "FX Amount" and the stereo rows.
const std::vector<testsupport::ExpectedIdentity>& expected() {
  static const std::vector<testsupport::ParameterRow> kClosing = {
      {"FX Amount", 1.0f},       {"3D Input Type", 0.0f},  {"3D Output Type", 0.03f}, {"CtrX Left Eye", 0.15f},
      {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0.0f}, {"Switch Eyes Out", 0.0f}};
  static const std::vector<testsupport::ExpectedIdentity> kExpected = [] {
    const std::string description = "Input waved with ripple-algorithm - variation 3";
    const std::array<uint32_t, 22> capabilities = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1,
                                                   1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<testsupport::ExpectedIdentity> all = {
        {.name = "Qov3DRipple1",
         .uniqueId = "WupD",
         .minorVersion = 982,
         .description = description,
         .aboutStart = "Qov3DRipple1 - Version 3.x - ",
         .rows = {{"Sine Start", 0.0f}, {"Sine Step", 0.06f}, {"Sine Strength X", 0.38f}, {"Sine Strength Y", 0.67f},
                  {"Step Auto", 0.7f}, {"Source Z Mod", 0.67f}, {"Dest Z Mod", 0.67f}, {"Diff Z Mod", 0.5f},
                  {"Xtra Z Mod", 0.5f}, {"Feed Red", 1.0f}, {"Feed Green", 1.0f}, {"Feed Blue", 1.0f},
                  {"Feed Alpha", 1.0f}, {"Alpha Mode", 0.0f}},
         .capabilities = capabilities},
        {.name = "Qov3DRipple2",
         .uniqueId = "WupE",
         .minorVersion = 981,
         .description = description,
         .aboutStart = "Qov3DRipple2 - Version 3.x - ",
         .rows = {{"Sine Start Y", 0.06f}, {"Vert Step Y", 0.15f}, {"Horiz Step Y", 0.16f}, {"Step Y Auto", 0.26f},
                  {"Sine Strength Y", 0.99f}, {"Source Z Mod", 1.0f}, {"Dest Z Mod", 0.14f}, {"Diff Z Mod", 0.55f},
                  {"Xtra Z Mod", 0.24f}, {"Feed Red", 1.0f}, {"Feed Green", 1.0f}, {"Feed Blue", 1.0f},
                  {"Feed Alpha", 1.0f}, {"Alpha Mode", 0.0f}},
         .capabilities = capabilities},
        {.name = "Qov3DRipple3",
         .uniqueId = "WupC",
         .minorVersion = 979,
         .description = description,
         .aboutStart = "Qov3DRipple3 - Version 3.x - ",
         .rows = {{"Sine Start Y", 0.0f}, {"Vert Step Y", 0.31f}, {"Horiz Step Y", 0.54f}, {"Step Y Auto", 0.7f},
                  {"Sine Strength Y", 0.67f}, {"Source Z Mod", 0.67f}, {"Dest Z Mod", 0.67f}, {"Diff Z Mod", 0.5f},
                  {"Xtra Z Mod", 0.5f}, {"Feed Red", 1.0f}, {"Feed Green", 1.0f}, {"Feed Blue", 1.0f},
                  {"Feed Alpha", 1.0f}, {"Alpha Mode", 0.0f}},
         .capabilities = capabilities},
    };
    for (testsupport::ExpectedIdentity& e : all) e.rows.insert(e.rows.end(), kClosing.begin(), kClosing.end());
    return all;
  }();
  return kExpected;
}

TEST(RipplePlugins, IdentityParametersAndDefaults) {
  for (const testsupport::ExpectedIdentity& p : expected()) {
    SCOPED_TRACE(p.name);
    ASSERT_EQ(p.rows.size(), 21u);
    testsupport::expectIdentity(Plugin(pathOf(p.name)), p);
  }
}

// 16-bit video and empty frames are refused before the effect allocates
// anything; the sanitizer build reports anything left behind.
TEST(RipplePlugins, RefuseSixteenBitVideoAndEmptyFrames) {
  for (const testsupport::ExpectedIdentity& p : expected()) {
    SCOPED_TRACE(p.name);
    testsupport::expectRefusals(Plugin(pathOf(p.name)));
  }
}

// One instance of one deliverable at one frame size.
struct Session : testsupport::Session {
  Session(const std::string& name, int width, int height, int bytes)
      : testsupport::Session(pathOf(name), width, height, bytes) {}
};

// A host frame whose pixels spell their column and row.
Frame coordinateFrame(int w, int h, int bpp) {
  Frame f(std::size_t(w) * h * bpp);
  sinewarp::testing::fillCoordinates(f.data(), w, h, bpp, 1);
  return f;
}

// The closed form through the whole plug-in: with the depth terms and the wave
// off, eye 1 is the input moved by "CtrX Left Eye" and eye 2 by "CtrX Right
// Eye" (one column each way at these widths). The host sees one of them with
// the Frames output, and "Switch Eyes Out" picks which: below one half it
// swaps, so eye 2 shows. The first frame feeds into black: (s x 255) >> 8.
TEST(RipplePlugins, EyeRoutingAndTheInvertedSwitchEyesOut) {
  struct Case {
    const char* name;
    int width;
  };
  struct Switch {
    float value;
    int shownShift;
  };
  for (const Case& c : {Case{"Qov3DRipple1", 385}, Case{"Qov3DRipple2", 384}, Case{"Qov3DRipple3", 240}}) {
    for (int bpp : {3, 4}) {
      for (const Switch& sw : {Switch{0.0f, 1}, Switch{0.49f, 1}, Switch{0.5f, -1}, Switch{1.0f, -1}}) {
        SCOPED_TRACE(::testing::Message() << c.name << " x " << bpp << ", Switch Eyes Out " << sw.value);
        const int h = 3;
        Session session(c.name, c.width, h, bpp);
        for (const char* depth : {"Source Z Mod", "Dest Z Mod", "Diff Z Mod", "Xtra Z Mod"}) session.set(depth, 0.5f);
        for (const char* strength : {"Sine Strength Y", "Sine Strength X"}) {
          if (session.plugin.parameterIndex(strength) >= 0) session.set(strength, 0.0f);
        }
        session.set("CtrX Left Eye", 0.0f);
        session.set("CtrX Right Eye", 1.0f);
        session.set("3D Output Type", 0.0f);
        session.set("Switch Eyes Out", sw.value);
        const Frame in = coordinateFrame(c.width, h, bpp);
        const Frame out = session.process(in);
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < c.width; ++x) {
            const int from = std::clamp(x + sw.shownShift, 0, c.width - 1);
            for (int k = 0; k < 3; ++k) {
              const std::size_t at = (std::size_t(y) * c.width + x) * bpp + k;
              const int expected = (in[(std::size_t(y) * c.width + from) * bpp + k] * 255) >> 8;
              if (out[at] != expected && ++wrong < 5) {
                ADD_FAILURE() << "(" << x << ", " << y << ") byte " << k << ": " << int(out[at]) << " instead of "
                              << expected;
              }
            }
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// The white example, end to end at the defaults (side-by-side output): 254
// in every colour byte from the first frame on.
TEST(RipplePlugins, WhiteInputShowsAs254AtTheDefaults) {
  for (const char* name : {"Qov3DRipple1", "Qov3DRipple2", "Qov3DRipple3"}) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << name << " x " << bpp);
      Session session(name, 31, 9, bpp);
      for (int frame = 0; frame < 3; ++frame) {
        const Frame out = session.process(Frame(std::size_t(31) * 9 * bpp, 255));
        for (std::size_t i = 0; i < out.size(); ++i) {
          if (bpp == 4 && i % 4 == 3) continue;
          ASSERT_EQ(out[i], 254) << "frame " << frame << " byte " << i;
        }
      }
    }
  }
}

// One row of Qov3DRipple1 worked out here from the formulas of its warp,
// with none of the effect's own code: the two-axis wave shifts a pixel's
// column to sx, and sx moves the source column through the depth term
// X = (sx - W/2) zs. Row H/2 has no depth term of its own, "Sine Strength Y"
// 0 keeps the row and "Diff Z Mod" 0.5 takes the centre term out.
TEST(RipplePlugins, Ripple1HorizontalWaveMovesTheSourceColumn) {
  constexpr int W = 1000, H = 8, kRow = H / 2, halfW = W / 2;
  Session session("Qov3DRipple1", W, H, 4);
  const std::pair<const char*, float> settings[] = {
      {"Sine Start", 0.25f},  {"Sine Step", 0.06f},    {"Sine Strength X", 0.5f}, {"Sine Strength Y", 0.0f},
      {"Step Auto", 0.5f},    {"Source Z Mod", 0.51f}, {"Dest Z Mod", 0.5f},      {"Diff Z Mod", 0.5f},
      {"Xtra Z Mod", 0.0f},   {"Alpha Mode", 0.0f},    {"FX Amount", 1.0f},       {"3D Output Type", 0.0f},
      {"CtrX Left Eye", 0.5f}, {"Switch Eyes Out", 1.0f}};
  for (const auto& [name, value] : settings) session.set(name, value);

  // Source columns of row kRow, and what they would be without the wave.
  const int32_t u0 = int32_t(65535 * 0.25f), step = int32_t(512 * 0.06f) + 1, ax = int32_t(128 * 0.5f);
  const float scale = float((double(W) + H) / 672.0 / 3085.714285714286 * 512.0);
  const float zs = ((0.51f - 0.5f) * scale) / (2560.0f * 0.0f + 0.1f);
  const float c1 = float(W * 0.5);
  const auto sourceColumn = [&](int x, int waveX, bool& nearWhole) {
    const float X = float(waveX - halfW) * zs;
    const float sum = (0.0f + (c1 + X) * (c1 + X)) + X * X;
    const double part = double(float(double(x) + std::sqrt(double(sum))));
    nearWhole = part - std::floor(part) < 1e-3 || std::ceil(part) - part < 1e-3;
    return std::clamp(int(part) - halfW, 0, W - 1);
  };

  Frame in(std::size_t(W) * H * 4);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &in[(std::size_t(y) * W + x) * 4];
      p[0] = uint8_t(x & 255);
      p[1] = uint8_t(x >> 8);
      p[2] = uint8_t(y);
      p[3] = uint8_t(200 - y);
    }
  }
  const Frame out = session.process(in);
  // The first frame feeds the picture into black with the full feed:
  // (b x 255) >> 8 per colour byte; the alpha is the source's.
  const auto fed = [](int b) { return uint8_t((b * 255) >> 8); };
  int checked = 0, moved = 0;
  for (int x = 0; x < W; ++x) {
    const int u = (u0 + step * (x + 2 * kRow)) & 0xFFFF;
    const int q = int(std::sin(2.0 * 3.141592653589793 * u / 65536.0) * 65536.0);
    const int sx = (((x + ax + ((q * ax) >> 16)) % W) + W) % W;
    bool nearWhole = false, unwavedNearWhole = false;
    const int column = sourceColumn(x, sx, nearWhole);
    if (nearWhole) continue;  // where the last bit of a float may decide
    ++checked;
    if (column != sourceColumn(x, x, unwavedNearWhole)) ++moved;
    const uint8_t* o = &out[(std::size_t(kRow) * W + x) * 4];
    EXPECT_EQ(std::vector<int>(o, o + 4),
              (std::vector<int>{fed(column & 255), fed(column >> 8), fed(kRow), 200 - kRow}))
        << "x " << x << " sx " << sx << " column " << column;
  }
  EXPECT_GT(checked, W * 9 / 10);
  EXPECT_GT(moved, W / 4);  // the wave shows
}

// A frame refused by the shared checks leaves the wave phase and the feedback
// images as they were: code 16 on a fresh instance finds no frame loaded, and
// the frames that follow are those of an instance that never saw it.
TEST(RipplePlugins, ARefusedFrameChangesNothing) {
  for (const testsupport::ExpectedIdentity& p : expected()) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << p.name << " x " << bpp);
      Session refused(p.name, 31, 9, bpp), fresh(p.name, 31, 9, bpp);
      testhost::StderrCapture capture;
      EXPECT_EQ(refused.plugin.callNumber(shell::kGetInputStatus, 0, refused.inst).u32, shell::kFailure);
      EXPECT_EQ(testhost::parseMessages(capture.finish()),
                (std::vector<std::pair<std::string, std::string>>{{"Error", "No valid input data present"}}));
      Frame in = coordinateFrame(31, 9, bpp);
      for (int frame = 0; frame < 3; ++frame) {
        for (std::size_t i = 0; i < in.size(); i += 7) in[i] = uint8_t(in[i] + 37);
        EXPECT_TRUE(refused.process(in) == fresh.process(in)) << "frame " << frame;
      }
    }
  }
}

// The same frames at the defaults, then with every effect parameter moved,
// give the same bytes with one thread and with eight.
TEST(RipplePlugins, OneAndEightThreadsGiveTheSameBytes) {
  struct Size {
    int w, h;
  };
  for (const char* name : {"Qov3DRipple1", "Qov3DRipple2", "Qov3DRipple3"}) {
    for (int bpp : {3, 4}) {
      for (Size size : {Size{1, 1}, Size{15, 7}, Size{97, 61}}) {
        SCOPED_TRACE(::testing::Message() << name << " " << size.w << " x " << size.h << " x " << bpp);
        testsupport::expectSameBytesAtOneAndEightThreads([&] {
          std::vector<Frame> outputs;
          Session session(name, size.w, size.h, bpp);
          Frame in(std::size_t(size.w) * size.h * bpp);
          for (int frame = 0; frame < 6; ++frame) {
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 29 + frame * 71 + (i >> 5));
            if (frame == 3) {
              // Every effect row and the centres away from their defaults.
              for (uint32_t i = 0; i < 14; ++i) session.plugin.setParameter(session.inst, i, 0.13f + 0.061f * float(i));
              session.set("FX Amount", 0.6f);
              session.set("CtrX Left Eye", 0.9f);
              session.set("3D Output Type", 0.1f);
            }
            outputs.push_back(session.process(in));
          }
          return outputs;
        });
      }
    }
  }
}

}  // namespace
