// Qov3DScratch2 and Qov3DScratch1 as a host sees them: loaded with dlopen and
// driven through plugMain alone. Test frames give every pixel a known
// brightness, the colour bytes say which column they came from and the alpha
// byte which frame, so an output pixel tells where in the history it was read.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/frames.h"
#include "tests/support/identity.h"
#include "tests/support/session.h"

namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

std::string pathOf(const std::string& name) { return std::string(QOV_PLUGIN_DIR) + "/" + name + ".so"; }

const std::vector<testsupport::ExpectedIdentity>& expected() {
  static const std::vector<testsupport::ParameterRow> kStereo = {
      {"3D Input Type", 0.0f},  {"3D Output Type", 0.03f}, {"CtrX Left Eye", 0.3f},
      {"CtrX Right Eye", 0.7f}, {"Switch Eyes In", 0.0f},  {"Switch Eyes Out", 0.0f}};
  static const std::vector<testsupport::ExpectedIdentity> kExpected = [] {
    // Both say variation 2.
    const std::string description =
        "Scratch the video input in time with a history buffer, with some added optional experimental twists - "
        "variation 2";
    const std::array<uint32_t, 22> capabilities = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1,
                                                   1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<testsupport::ExpectedIdentity> all = {
        {.name = "Qov3DScratch2",
         .uniqueId = "wup9",
         .minorVersion = 985,
         .description = description,
         .aboutStart = "Qov3DScratch2 - Version 3.x - ",
         .rows = {{"Warp Min", 0.75f}, {"Warp Max", 1.0f}, {"Warp Mddle", 0.13f}, {"Warp Range", 0.39f},
                  {"Luma Time Warp", 0.1f}, {"Luma Mddle", 0.14f}, {"Luma Range", 0.15f}, {"Luma Min Change", 0.68f},
                  {"Luma Max Change", 0.92f}, {"Time Smooth", 1.0f}, {"Buffer Smooth", 0.41f}},
         .capabilities = capabilities},
        {.name = "Qov3DScratch1",
         .uniqueId = "wupa",
         .minorVersion = 995,
         .description = description,
         .aboutStart = "Qov3DScratch1 - Version 3.x - ",
         .rows = {{"Time Warp Min", 0.0f}, {"Time Warp Max", 0.06f}, {"Luma Time Warp", 0.24f},
                  {"Luma Min Change", 0.0f}, {"Luma Max Change", 0.92f}, {"Time Smooth", 1.0f},
                  {"Buffer Smooth", 0.7f}},
         .capabilities = capabilities},
    };
    for (testsupport::ExpectedIdentity& e : all) e.rows.insert(e.rows.end(), kStereo.begin(), kStereo.end());
    return all;
  }();
  return kExpected;
}

TEST(ScratchPlugins, IdentityParametersAndDefaults) {
  for (const testsupport::ExpectedIdentity& p : expected()) {
    SCOPED_TRACE(p.name);
    testsupport::expectIdentity(Plugin(pathOf(p.name)), p);
  }
}

TEST(ScratchPlugins, RefuseSixteenBitVideoAndEmptyFrames) {
  for (const testsupport::ExpectedIdentity& p : expected()) {
    SCOPED_TRACE(p.name);
    testsupport::expectRefusals(Plugin(pathOf(p.name)));
  }
}

// One instance of one deliverable at one frame size.
struct Session : testsupport::Session {
  Session(const std::string& name, int width, int height, int bytes)
      : testsupport::Session(pathOf(name), width, height, bytes) {}
  const uint8_t* at(const Frame& f, int x, int y) const { return &f[(std::size_t(y) * w + x) * bpp]; }
};

// A pixel of brightness exactly L (the mean of its colour bytes), whose other
// two colour bytes move apart by an amount that changes with `n`, and whose
// alpha is `alpha`.
void paint(uint8_t* p, int L, int n, int bpp, uint8_t alpha) {
  const int d = std::min({L, 255 - L, n % 23});
  p[0] = uint8_t(L + d);
  p[1] = uint8_t(L - d);
  p[2] = uint8_t(L);
  if (bpp == 4) p[3] = alpha;
}

// Frame n of a run: column x has brightness brightness(x) in every row, the
// alpha byte is n.
template <class Brightness>
Frame numberedFrame(int w, int h, int bpp, int n, Brightness brightness) {
  Frame f(std::size_t(w) * h * bpp);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) paint(&f[(std::size_t(y) * w + x) * bpp], brightness(x), n + x + y, bpp, uint8_t(n));
  }
  return f;
}

bool samePixel(const uint8_t* a, const uint8_t* b, int bpp) { return std::equal(a, a + bpp, b); }
bool blackPixel(const uint8_t* a, int bpp) { return std::all_of(a, a + bpp, [](uint8_t v) { return v == 0; }); }

// Qov3DScratch2 at its defaults, first frame: brightness up to 82 reads slot
// 17, never written, so black in every byte; from 83 on the pixel is the
// newest slot's at its own column: the input itself for 32-bit pixels at any
// "Buffer Smooth", and for 24-bit the "over" composite of the input with
// itself (200 becomes 152 at the default 0.41). Both eyes alike.
TEST(Scratch2, FirstFrameAtTheDefaults) {
  struct Case {
    int bpp;
    float bufferSmooth;
  };
  const Case cases[] = {{4, 0.41f}, {4, 0.0f}, {4, 0.5f}, {4, 1.0f}, {3, 0.41f}, {3, 0.0f}, {3, 1.0f}};
  constexpr int W = 256, H = 3;
  for (const Case& c : cases) {
    for (float switchOut : {0.0f, 1.0f}) {
      SCOPED_TRACE(::testing::Message() << c.bpp << " bytes, Buffer Smooth " << c.bufferSmooth << ", Switch Eyes Out "
                                        << switchOut);
      Session s("Qov3DScratch2", W, H, c.bpp);
      s.set("3D Output Type", 0.0f);
      s.set("Switch Eyes Out", switchOut);
      s.set("Buffer Smooth", c.bufferSmooth);
      const int amount = int(255.0f * c.bufferSmooth);
      const Frame in = numberedFrame(W, H, c.bpp, 1, [](int x) { return x; });
      const Frame out = s.process(in);
      int wrong = 0;
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          std::vector<uint8_t> want(s.at(in, x, y), s.at(in, x, y) + c.bpp);
          if (x <= 82) {
            std::fill(want.begin(), want.end(), 0);
          } else if (c.bpp == 3) {
            for (uint8_t& b : want) b = uint8_t(((255 - amount) * 255 * b + amount * amount * b + 32512) / 65025);
          }
          if (!std::equal(want.begin(), want.end(), s.at(out, x, y)) && ++wrong < 5) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
  // The worked byte.
  Session s("Qov3DScratch2", 2, 1, 3);
  s.set("3D Output Type", 0.0f);
  EXPECT_EQ(s.process(Frame(6, 200)), Frame(6, 152));
}

// From the 49th frame on the defaults show the dark pixels (brightness 0 to
// 82) from 48 frames before, those of brightness 16 to 54 among them read 7
// columns to the left in eye 1 and 6 to the right in eye 2, the edge column
// repeating; the bright ones show this frame.
TEST(Scratch2, DarkPixelsReplayTheFrameFrom48FramesBefore) {
  constexpr int W = 64, H = 2;
  const auto brightness = [](int x) { return x * 4; };
  for (float switchOut : {0.0f, 1.0f}) {
    SCOPED_TRACE(switchOut == 0.0f ? "eye 1" : "eye 2");
    const int shift = switchOut == 0.0f ? -7 : 6;
    Session s("Qov3DScratch2", W, H, 4);
    s.set("3D Output Type", 0.0f);
    s.set("Switch Eyes Out", switchOut);
    std::vector<Frame> inputs(1);
    for (int n = 1; n <= 70; ++n) {
      inputs.push_back(numberedFrame(W, H, 4, n, brightness));
      const Frame out = s.process(inputs[n]);
      int wrong = 0;
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          const int L = brightness(x);
          const uint8_t* got = s.at(out, x, y);
          bool right = false;
          if (L >= 83) {
            right = samePixel(got, s.at(inputs[n], x, y), 4);
          } else if (n <= 48) {
            right = blackPixel(got, 4);
          } else {
            const int from = L >= 16 && L <= 54 ? std::clamp(x + shift, 0, W - 1) : x;
            right = samePixel(got, s.at(inputs[n - 48], from, y), 4);
          }
          if (!right && ++wrong < 4) ADD_FAILURE() << "frame " << n << " pixel (" << x << ", " << y << ")";
        }
      }
      ASSERT_EQ(wrong, 0) << "frame " << n;
    }
  }
}

// The replay: "Warp Min" 0, "Warp Max" 1 and "Luma Time Warp" 1 with the
// window over every brightness take slot index + floor(L / 4): brightness 0
// to 3 the newest frame, 4 to 7 the frame from 63 before, ..., 100 to 103
// the frame from 39 before (from frame 40 on; black until then), 252 to 255
// the frame from 1 before. No shift at centres of one half.
TEST(Scratch2, ReplayReachesBackByBrightness) {
  constexpr int W = 256, H = 2;
  const auto brightness = [](int x) { return x; };
  Session s("Qov3DScratch2", W, H, 4);
  for (auto [name, value] : {std::pair{"Warp Min", 0.0f}, {"Warp Max", 1.0f}, {"Luma Time Warp", 1.0f},
                             {"Warp Mddle", 0.5f}, {"Warp Range", 1.0f}, {"CtrX Left Eye", 0.5f},
                             {"3D Output Type", 0.0f}}) {
    s.set(name, value);
  }
  std::vector<Frame> inputs(1);
  for (int n = 1; n <= 140; ++n) {
    inputs.push_back(numberedFrame(W, H, 4, n, brightness));
    const Frame out = s.process(inputs[n]);
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const int back = x / 4 == 0 ? 0 : 64 - x / 4;
        const uint8_t* got = s.at(out, x, y);
        const bool right = n - back >= 1 ? samePixel(got, s.at(inputs[n - back], x, y), 4) : blackPixel(got, 4);
        if (!right && ++wrong < 4) ADD_FAILURE() << "frame " << n << " brightness " << x << ", " << back << " back";
      }
    }
    ASSERT_EQ(wrong, 0) << "frame " << n;
  }
}

// A frame whose rows each hold one brightness, alpha counting the columns.
Frame rowsOfBrightness(int w, const std::vector<int>& rows) {
  Frame f(std::size_t(w) * rows.size() * 4);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (int x = 0; x < w; ++x) paint(&f[(y * w + x) * 4], rows[y], 5, 4, uint8_t(x));
  }
  return f;
}

// Each output pixel's alpha names the column it was read from.
void expectShifts(const Frame& out, int w, const std::vector<int>& shifts, const char* what) {
  for (std::size_t y = 0; y < shifts.size(); ++y) {
    int wrong = 0;
    for (int x = 0; x < w; ++x) {
      const int want = std::clamp(x + shifts[y], 0, w - 1);
      const int got = out[(y * w + x) * 4 + 3];
      if (got != want && ++wrong < 4) {
        ADD_FAILURE() << what << ", row " << y << " column " << x << ": from " << got << " instead of " << want;
      }
    }
  }
}

// Qov3DScratch1 at its defaults reads every pixel from this frame, shifted by
// its brightness: none for 0, 17 left and 16 right for 128, 33 left and 32
// right for 255, the edge columns repeating where the shift leaves the row.
TEST(Scratch1, ShiftsByBrightnessAndClampsAtBothEdges) {
  constexpr int W = 80;
  const std::vector<int> rows = {0, 128, 255};
  for (auto [switchOut, shifts] : {std::pair{0.0f, std::vector<int>{0, -17, -33}}, {1.0f, {0, 16, 32}}}) {
    Session s("Qov3DScratch1", W, int(rows.size()), 4);
    s.set("3D Output Type", 0.0f);
    s.set("Switch Eyes Out", switchOut);
    const Frame in = rowsOfBrightness(W, rows);
    for (int n = 1; n <= 3; ++n) {
      const Frame out = s.process(in);
      expectShifts(out, W, shifts, switchOut == 0.0f ? "eye 1" : "eye 2");
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (i % 4 != 3) {
          ASSERT_EQ(out[i], in[i]) << "byte " << i;  // each row one colour
        }
      }
    }
  }
}

// "Time Smooth" 0 keeps the shift strengths at their creation values (-3 and
// 3) whatever the centres say; 0.5 then moves them half way to -9 and 9 each
// frame: -6, -7.5, -8.25, of which the shifts take -6, -7, -8.
TEST(Scratch1, TimeSmoothZeroThenOneHalf) {
  constexpr int W = 80;
  const std::vector<int> rows = {255, 128};
  struct Step {
    float timeSmooth;
    float left, right;
    std::vector<int> eye1, eye2;  // shifts of the two rows
  };
  const Step steps[] = {{0.0f, 0.0f, 1.0f, {-11, -6}, {10, 5}},
                        {0.5f, 0.3f, 0.7f, {-22, -12}, {21, 11}},
                        {0.5f, 0.3f, 0.7f, {-26, -13}, {25, 12}},
                        {0.5f, 0.3f, 0.7f, {-30, -15}, {29, 14}}};
  for (float switchOut : {0.0f, 1.0f}) {
    Session s("Qov3DScratch1", W, int(rows.size()), 4);
    s.set("3D Output Type", 0.0f);
    s.set("Switch Eyes Out", switchOut);
    int frame = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE(::testing::Message() << "frame " << ++frame);
      s.set("Time Smooth", step.timeSmooth);
      s.set("CtrX Left Eye", step.left);
      s.set("CtrX Right Eye", step.right);
      expectShifts(s.process(rowsOfBrightness(W, rows)), W, switchOut == 0.0f ? step.eye1 : step.eye2,
                   switchOut == 0.0f ? "eye 1" : "eye 2");
    }
  }
}

// A frame refused by the shared checks leaves the effect as it was: code 16
// on a fresh instance finds no frame loaded, and the frames that follow are
// those of an instance that never saw it. (A ring moved on by one slot would
// not show, every slot being found from the newest; smoothed fields that
// moved a step would.)
TEST(ScratchPlugins, ARefusedFrameChangesNothing) {
  for (const testsupport::ExpectedIdentity& p : expected()) {
    SCOPED_TRACE(p.name);
    Session refused(p.name, 31, 9, 4), fresh(p.name, 31, 9, 4);
    for (Session* s : {&refused, &fresh}) {
      s->set("3D Output Type", 0.0f);
      s->set("Time Smooth", 0.5f);
      s->set("CtrX Left Eye", 0.0f);
      if (std::string(p.name) == "Qov3DScratch2") s->set("Luma Range", 1.0f);
    }
    testhost::StderrCapture capture;
    EXPECT_EQ(refused.plugin.callNumber(shell::kGetInputStatus, 0, refused.inst).u32, shell::kFailure);
    EXPECT_EQ(testhost::parseMessages(capture.finish()),
              (std::vector<std::pair<std::string, std::string>>{{"Error", "No valid input data present"}}));
    for (int n = 1; n <= 4; ++n) {
      const Frame in = numberedFrame(31, 9, 4, n, [](int x) { return x * 8; });
      EXPECT_EQ(refused.process(in), fresh.process(in)) << "frame " << n;
    }
  }
}

// A run of frames with the parameters moved on the way.
std::vector<Frame> run(const std::string& name, int w, int h, int bpp, int frames) {
  Session s(name, w, h, bpp);
  std::vector<Frame> outputs;
  for (int n = 1; n <= frames; ++n) {
    if (n == 20) {
      for (uint32_t i = 0; i < 7; ++i) s.plugin.setParameter(s.inst, i, 0.11f + 0.13f * float(i));
      s.set("Luma Time Warp", 1.0f);
      s.set("CtrX Left Eye", 0.0f);
      s.set("CtrX Right Eye", 1.0f);
    }
    if (n == 45) s.set("Time Smooth", 0.3f);
    Frame in(std::size_t(w) * h * bpp);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 29 + n * 71 + (i >> 5));
    outputs.push_back(s.process(in));
  }
  return outputs;
}

// Frames just above the size that wakes a team.
TEST(ScratchPlugins, OneAndEightThreadsGiveTheSameBytes) {
  for (const testsupport::ExpectedIdentity& p : expected()) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << p.name << " x " << bpp);
      testsupport::expectSameBytesAtOneAndEightThreads([&] { return run(p.name, 160, 120, bpp, 70); });
    }
  }
}

// Two instances of one library starting at the same moment on two host
// threads give the bytes they give one after the other: nothing they share
// is written by a frame.
TEST(ScratchPlugins, TwoInstancesStartingOnTwoHostThreadsGiveTheBytesOfOneAfterTheOther) {
  constexpr int W = 40, H = 12, kFrames = 3;
  for (const testsupport::ExpectedIdentity& p : expected()) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << p.name << " x " << bpp);
      Plugin plugin(pathOf(p.name));
      const auto frames = [&](int instance, void* inst) {
        plugin.setParameter(inst, uint32_t(plugin.parameterIndex("3D Output Type")), 0.0f);
        plugin.setParameter(inst, 0, instance == 0 ? 0.0f : 0.5f);
        std::vector<Frame> outputs;
        for (int n = 1; n <= kFrames; ++n) {
          Frame f = numberedFrame(W, H, bpp, n + instance * 10, [instance](int x) { return (x * 7 + instance * 50) % 256; });
          plugin.processFrame(inst, f.data());
          outputs.push_back(f);
        }
        return outputs;
      };
      const uint32_t depth = bpp == 4 ? shell::kBitDepth32 : shell::kBitDepth24;
      std::vector<Frame> alone[2];
      for (int i = 0; i < 2; ++i) {
        void* inst = plugin.instantiate(W, H, depth);
        alone[i] = frames(i, inst);
        plugin.deInstantiate(inst);
      }
      for (int round = 0; round < 10; ++round) {
        std::vector<Frame> together[2];
        std::latch start(2);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
          threads.emplace_back([&, i] {
            void* inst = plugin.instantiate(W, H, depth);
            start.arrive_and_wait();
            together[i] = frames(i, inst);
            plugin.deInstantiate(inst);
          });
        }
        for (auto& t : threads) t.join();
        ASSERT_EQ(together[0], alone[0]) << "round " << round;
        ASSERT_EQ(together[1], alone[1]) << "round " << round;
      }
    }
  }
}

}  // namespace
