// Qov3DRipple1, Qov3DRipple2 and Qov3DRipple3 as a host sees them: loaded
// with dlopen and driven through plugMain alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/sinewarp/coordinates.h"
#include "tests/support/frames.h"

namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

std::string pathOf(const std::string& name) { return std::string(QOV_PLUGIN_DIR) + "/" + name + ".so"; }

struct Row {
  const char* name;
  float value;
};

struct Expected {
  const char* name;
  const char* id;
  uint32_t minor;
  std::vector<Row> rows;  // the effect rows, before "FX Amount" and the stereo rows
};

const std::vector<Expected>& expected() {
  static const std::vector<Expected> kExpected = {
      {"Qov3DRipple1",
       "WupD",
       982,
       {{"Sine Start", 0.0f}, {"Sine Step", 0.06f}, {"Sine Strength X", 0.38f}, {"Sine Strength Y", 0.67f},
        {"Step Auto", 0.7f}, {"Source Z Mod", 0.67f}, {"Dest Z Mod", 0.67f}, {"Diff Z Mod", 0.5f},
        {"Xtra Z Mod", 0.5f}, {"Feed Red", 1.0f}, {"Feed Green", 1.0f}, {"Feed Blue", 1.0f}, {"Feed Alpha", 1.0f},
        {"Alpha Mode", 0.0f}}},
      {"Qov3DRipple2",
       "WupE",
       981,
       {{"Sine Start Y", 0.06f}, {"Vert Step Y", 0.15f}, {"Horiz Step Y", 0.16f}, {"Step Y Auto", 0.26f},
        {"Sine Strength Y", 0.99f}, {"Source Z Mod", 1.0f}, {"Dest Z Mod", 0.14f}, {"Diff Z Mod", 0.55f},
        {"Xtra Z Mod", 0.24f}, {"Feed Red", 1.0f}, {"Feed Green", 1.0f}, {"Feed Blue", 1.0f}, {"Feed Alpha", 1.0f},
        {"Alpha Mode", 0.0f}}},
      {"Qov3DRipple3",
       "WupC",
       979,
       {{"Sine Start Y", 0.0f}, {"Vert Step Y", 0.31f}, {"Horiz Step Y", 0.54f}, {"Step Y Auto", 0.7f},
        {"Sine Strength Y", 0.67f}, {"Source Z Mod", 0.67f}, {"Dest Z Mod", 0.67f}, {"Diff Z Mod", 0.5f},
        {"Xtra Z Mod", 0.5f}, {"Feed Red", 1.0f}, {"Feed Green", 1.0f}, {"Feed Blue", 1.0f}, {"Feed Alpha", 1.0f},
        {"Alpha Mode", 0.0f}}},
  };
  return kExpected;
}

std::vector<Row> allRows(const Expected& p) {
  std::vector<Row> rows = p.rows;
  for (Row r : {Row{"FX Amount", 1.0f}, Row{"3D Input Type", 0.0f}, Row{"3D Output Type", 0.03f},
                Row{"CtrX Left Eye", 0.15f}, Row{"CtrX Right Eye", 0.85f}, Row{"Switch Eyes In", 0.0f},
                Row{"Switch Eyes Out", 0.0f}}) {
    rows.push_back(r);
  }
  return rows;
}

std::string padded(const std::string& text) {
  std::string s = text;
  s.resize(16, '\0');
  return s;
}

TEST(RipplePlugins, IdentityParametersAndDefaults) {
  for (const Expected& p : expected()) {
    SCOPED_TRACE(p.name);
    Plugin plugin(pathOf(p.name));
    const shell::PlugInfoStruct* info = plugin.info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->uniqueId), 4), p.id);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->pluginName), 16), padded(p.name));
    EXPECT_EQ(info->apiMajorVersion, 1u);
    EXPECT_EQ(info->apiMinorVersion, 0u);
    EXPECT_EQ(info->pluginType, 0u);
    const shell::PlugExtendedInfoStruct* ext = plugin.extendedInfo();
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->pluginMajorVersion, 3u);
    EXPECT_EQ(ext->pluginMinorVersion, p.minor);
    EXPECT_STREQ(ext->description, "Input waved with ripple-algorithm - variation 3");
    EXPECT_EQ(std::string(ext->about).rfind(std::string(p.name) + " - Version 3.x - ", 0), 0u) << ext->about;

    const std::vector<Row> rows = allRows(p);
    ASSERT_EQ(plugin.parameterCount(), 21u);
    ASSERT_EQ(rows.size(), 21u);
    for (uint32_t i = 0; i < 21; ++i) {
      EXPECT_EQ(plugin.parameterName(i), padded(rows[i].name)) << i;
      EXPECT_EQ(plugin.parameterDefault(i), rows[i].value) << rows[i].name;
      EXPECT_EQ(plugin.callNumber(shell::kGetParameterType, i).u32, 10u) << rows[i].name;
    }
    const uint32_t caps[22] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(plugin.capability(i), caps[i]) << "capability " << i;
    EXPECT_EQ(plugin.capability(22), 0u);

    // A new instance holds the defaults.
    void* inst = plugin.instantiate(8, 4, shell::kBitDepth32);
    ASSERT_NE(inst, nullptr);
    for (uint32_t i = 0; i < 21; ++i) EXPECT_EQ(plugin.parameter(inst, i), rows[i].value) << rows[i].name;
    EXPECT_EQ(plugin.deInstantiate(inst), 0u);
  }
}

// 16-bit video and empty frames are refused before the effect allocates
// anything; the sanitizer build reports anything left behind.
TEST(RipplePlugins, RefuseSixteenBitVideoAndEmptyFrames) {
  for (const Expected& p : expected()) {
    SCOPED_TRACE(p.name);
    Plugin plugin(pathOf(p.name));
    EXPECT_EQ(plugin.instantiate(16, 8, shell::kBitDepth16), nullptr);
    EXPECT_EQ(plugin.instantiate(0, 8, shell::kBitDepth32), nullptr);
    EXPECT_EQ(plugin.instantiate(16, 0, shell::kBitDepth24), nullptr);
    EXPECT_EQ(plugin.deInstantiate(nullptr), shell::kFailure);
    void* inst = plugin.instantiate(1, 1, shell::kBitDepth24);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(plugin.deInstantiate(inst), 0u);
  }
}

// One instance of one deliverable at one frame size.
struct Session {
  Plugin plugin;
  void* inst = nullptr;
  int w, h, bpp;
  Session(const std::string& name, int width, int height, int bytes) : plugin(pathOf(name)), w(width), h(height), bpp(bytes) {
    inst = plugin.instantiate(uint32_t(w), uint32_t(h), bytes == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
    EXPECT_NE(inst, nullptr);
  }
  ~Session() {
    if (inst != nullptr) plugin.deInstantiate(inst);
  }
  void set(const char* name, float value) {
    const int index = plugin.parameterIndex(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(plugin.setParameter(inst, uint32_t(index), value), 0u);
  }
  Frame process(Frame frame) {
    EXPECT_EQ(plugin.processFrame(inst, frame.data()), 0u);
    return frame;
  }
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

// A frame refused by the shared checks leaves the wave phase and the feedback
// images as they were: code 16 on a fresh instance finds no frame loaded, and
// the frames that follow are those of an instance that never saw it.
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

TEST(RipplePlugins, ARefusedFrameChangesNothing) {
  for (const Expected& p : expected()) {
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
        auto run = [&](int threads) {
          std::vector<Frame> outputs;
          testsupport::withThreads(threads, [&] {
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
          });
          return outputs;
        };
        const std::vector<Frame> one = run(1), eight = run(8);
        ASSERT_EQ(one.size(), eight.size());
        for (std::size_t f = 0; f < one.size(); ++f) EXPECT_TRUE(one[f] == eight[f]) << "frame " << f;
      }
    }
  }
}

}  // namespace
