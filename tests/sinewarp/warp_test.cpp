// The sine-wave building blocks against their worked numbers: the sine
// table, the fed blend, remapWithFeed, the per-frame settings and the maps.

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "effects/sinewarp/warp.h"
#include "platform/blend.h"
#include "tests/sinewarp/straight.h"
#include "tests/sinewarp/support.h"

namespace sinewarp {
namespace {

using testing::Coordinates;
using testing::defaultsOf;
using testing::memberOf;
using testing::nameOf;
using testing::Values;
using testsupport::GuardedImage;

std::span<const SinCosEntry> sinCosTable() { return {platform::sinCosTable(), std::size_t(kSinCosEntries)}; }

TEST(SinCosTable, HoldsTheKnownEntries) {
  const auto table = sinCosTable();
  struct Case {
    int index, sinValue, cosValue;
  };
  for (const Case& c : {Case{0, 0, 65536}, Case{1, 6, 65535}, Case{8192, 46340, 46340}, Case{16384, 65536, 0},
                        Case{32768, 0, -65536}, Case{49152, -65536, 0}, Case{65535, -6, 65535}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(table[c.index].sinValue, c.sinValue);
    EXPECT_EQ(table[c.index].cosValue, c.cosValue);
  }
}

// Truncation is symmetric about zero and no product lies near an integer, so
// the table keeps the symmetries of sine and cosine exactly.
TEST(SinCosTable, KeepsTheSymmetriesOfSineAndCosine) {
  const auto table = sinCosTable();
  for (int i = 1; i < kSinCosEntries; ++i) {
    ASSERT_EQ(table[kSinCosEntries - i].sinValue, -table[i].sinValue) << i;
    ASSERT_EQ(table[kSinCosEntries - i].cosValue, table[i].cosValue) << i;
  }
  for (int i = 0; i <= 16384; ++i) ASSERT_EQ(table[i].sinValue, table[16384 - i].cosValue) << i;
}

TEST(FeedByte, MatchesTheRoundedUpFormOverEveryInput) {
  for (int q = 0; q < 256; ++q)
    for (int s = 0; s < 256; ++s)
      for (int f = 0; f < 256; ++f)
        ASSERT_EQ(platform::blend256(q, s, f), q - ((f * (q - s) + 255) >> 8)) << q << " " << s << " " << f;
}

// One step of the fed blend per eye, q + (((s - q) x f) >> 8) on every byte
// (alpha fed too), on 1 x 2 eyes: eye 1's map reads row 0 and eye 2's row 1,
// and only that row of each source holds the step's source byte, so each eye
// must take its own source, previous image and map.
TEST(RemapWithFeed, WorkedFeedSteps) {
  struct Step {
    int q, s, expected;
  };
  struct Case {
    int f;
    Step eye1, eye2;
  };
  constexpr uint8_t kElsewhere = 128;
  for (const Case& c : {Case{255, {0, 255, 254}, {255, 0, 0}}, Case{255, {10, 20, 19}, {20, 10, 10}},
                        Case{255, {0, 1, 0}, {200, 100, 100}}, Case{128, {0, 255, 127}, {100, 50, 75}},
                        Case{1, {255, 0, 254}, {0, 255, 0}}}) {
    SCOPED_TRACE(::testing::Message() << "feed " << c.f << ", eye 1 " << c.eye1.q << " to " << c.eye1.s << ", eye 2 "
                                      << c.eye2.q << " to " << c.eye2.s);
    GuardedImage source1(1, 2, 4, kElsewhere), source2(1, 2, 4, kElsewhere);
    std::fill_n(source1.pixel(0, 0), 4, uint8_t(c.eye1.s));
    std::fill_n(source2.pixel(0, 1), 4, uint8_t(c.eye2.s));
    GuardedImage previous1(1, 2, 4, uint8_t(c.eye1.q)), previous2(1, 2, 4, uint8_t(c.eye2.q)), work1(1, 2, 4),
        work2(1, 2, 4);
    const WarpPoint map1[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}}, map2[2] = {{0.0f, 1.0f}, {0.0f, 1.0f}};
    remapWithFeed(1, 2, 4, 1, {c.f, c.f, c.f, c.f}, {source1.data(), previous1.data(), work1.data(), map1},
                  {source2.data(), previous2.data(), work2.data(), map2});
    EXPECT_EQ(work1.bytes(), std::vector<uint8_t>(8, uint8_t(c.eye1.expected)));
    EXPECT_EQ(work2.bytes(), std::vector<uint8_t>(8, uint8_t(c.eye2.expected)));
    EXPECT_TRUE(work1.guardsIntact() && work2.guardsIntact());
  }
}

// With the previous images white and the full feed, a work pixel is exactly
// the source pixel it read, so sources that spell their eye and coordinates
// show which pixel of which eye the remap took. One eye's map holds `point`
// at every pixel, the other's reads each pixel's own position.
struct Reads {
  std::vector<Coordinates> eye1, eye2;
};

Reads remapReads(int32_t width, int32_t height, int pointEye, WarpPoint point) {
  GuardedImage source1(width, height, 4), source2(width, height, 4), previous(width, height, 4, 255),
      work1(width, height, 4), work2(width, height, 4);
  testing::fillCoordinates(source1.data(), width, height, 4, 1);
  testing::fillCoordinates(source2.data(), width, height, 4, 2);
  const std::vector<WarpPoint> uniform(std::size_t(width) * height, point);
  std::vector<WarpPoint> own;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) own.push_back({float(x + (width >> 1)), float(y)});
  remapWithFeed(width, height, 4, 0, {255, 255, 255, 255},
                {source1.data(), previous.data(), work1.data(), (pointEye == 1 ? uniform : own).data()},
                {source2.data(), previous.data(), work2.data(), (pointEye == 2 ? uniform : own).data()});
  EXPECT_TRUE(work1.guardsIntact() && work2.guardsIntact());
  Reads reads;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      reads.eye1.push_back(testing::coordinatesOf(work1.pixel(x, y)));
      reads.eye2.push_back(testing::coordinatesOf(work2.pixel(x, y)));
    }
  }
  return reads;
}

// Runs `point` through each eye's map in turn and checks that the eye reads
// (column, row) of its own source at every pixel while the other eye reads
// each pixel's own position of its source.
void expectReads(int32_t width, int32_t height, WarpPoint point, int column, int row) {
  for (int pointEye : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << "the point in eye " << pointEye << "'s map");
    const Reads reads = remapReads(width, height, pointEye, point);
    for (int eye : {1, 2}) {
      std::vector<Coordinates> expected;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) expected.push_back(eye == pointEye ? Coordinates{eye, column, row} : Coordinates{eye, x, y});
      EXPECT_TRUE((eye == 1 ? reads.eye1 : reads.eye2) == expected) << "eye " << eye;
    }
  }
}

TEST(RemapWithFeed, ClampsColumnsAfterTakingOffHalfTheWidth) {
  struct Case {
    int32_t width;
    float mapX;
    int column;
  };
  for (const Case& c : {Case{1920, -1e30f, 0}, Case{1920, -3.5f, 0}, Case{1920, 0.0f, 0}, Case{1920, 960.999f, 0},
                        Case{1920, 961.0f, 1}, Case{1920, 961.999f, 1}, Case{1920, 2878.5f, 1918},
                        Case{1920, 2879.0f, 1919}, Case{1920, 1e30f, 1919}, Case{1921, 961.0f, 1},
                        Case{1921, 2880.0f, 1920}, Case{1921, 2881.5f, 1920}, Case{1, 0.9f, 0}, Case{1, 7.0f, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " wide, x " << c.mapX);
    expectReads(c.width, 2, {c.mapX, 1.0f}, c.column, 1);
  }
}

TEST(RemapWithFeed, ClampsRowsAsTheyAre) {
  struct Case {
    int32_t height;
    float mapY;
    int row;
  };
  for (const Case& c : {Case{5, -1e30f, 0}, Case{5, -7.0f, 0}, Case{5, -0.5f, 0}, Case{5, 2.999f, 2},
                        Case{5, 4.5f, 4}, Case{5, 5.0f, 4}, Case{5, 1e30f, 4}, Case{1, 0.5f, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.height << " high, y " << c.mapY);
    expectReads(3, c.height, {1.0f, c.mapY}, 0, c.row);
  }
}

// Byte 3 by pixel size and alpha mode, on a 3 x 2 frame whose maps read each
// pixel's own position, with the feeds {0, 64, 255, 128}: eye 1 goes from
// previous 100 to source 200, eye 2 from previous 160 to source 40.
TEST(RemapWithFeed, AlphaFollowsTheVariant) {
  struct Case {
    int32_t bytesPerPixel;
    int32_t alphaMode;
    int alpha1, alpha2;  // -1: no alpha byte
  };
  struct Eye {
    int previous, source;
    int colours[3];  // blue keeps the previous byte, green moves a quarter, red all but a step
  };
  constexpr Eye kEyes[2] = {{100, 200, {100, 125, 199}}, {160, 40, {160, 130, 40}}};
  constexpr int32_t kW = 3, kH = 2;
  std::vector<WarpPoint> map;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) map.push_back({float(x + (kW >> 1)), float(y)});
  for (const Case& c : {Case{4, 0, 200, 40}, Case{4, 1, 150, 100}, Case{4, 2, 255, 255}, Case{4, 7, 255, 255},
                        Case{4, -1, 255, 255}, Case{3, 0, -1, -1}, Case{3, 1, -1, -1}, Case{3, 2, -1, -1}}) {
    SCOPED_TRACE(::testing::Message() << c.bytesPerPixel << " bytes, alpha mode " << c.alphaMode);
    const int32_t bpp = c.bytesPerPixel;
    GuardedImage source1(kW, kH, bpp, uint8_t(kEyes[0].source)), previous1(kW, kH, bpp, uint8_t(kEyes[0].previous)),
        source2(kW, kH, bpp, uint8_t(kEyes[1].source)), previous2(kW, kH, bpp, uint8_t(kEyes[1].previous)),
        work1(kW, kH, bpp, 7), work2(kW, kH, bpp, 7);
    remapWithFeed(kW, kH, bpp, c.alphaMode, {0, 64, 255, 128}, {source1.data(), previous1.data(), work1.data(), map.data()},
                  {source2.data(), previous2.data(), work2.data(), map.data()});
    for (int e = 0; e < 2; ++e) {
      const GuardedImage& work = e == 0 ? work1 : work2;
      const int alpha = e == 0 ? c.alpha1 : c.alpha2;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const uint8_t* p = work.pixel(x, y);
          for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], kEyes[e].colours[k]) << "eye " << e + 1 << " byte " << k;
          if (alpha >= 0) {
            EXPECT_EQ(p[3], alpha) << "eye " << e + 1;
          }
        }
      }
    }
    EXPECT_TRUE(work1.guardsIntact() && work2.guardsIntact());
  }
}

TEST(RemapWithFeed, LeavesTheWorkImagesForOtherPixelSizesAndEmptyFrames) {
  struct Case {
    int32_t width, height, bytesPerPixel;
  };
  for (const Case& c : {Case{3, 2, 2}, Case{3, 2, 5}, Case{3, 2, 0}, Case{0, 2, 4}, Case{3, 0, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " x " << c.bytesPerPixel);
    GuardedImage source(3, 2, 4, 200), previous(3, 2, 4, 100), work1(3, 2, 4, 7), work2(3, 2, 4, 7);
    const std::vector<WarpPoint> map(6, WarpPoint{1.0f, 0.0f});
    remapWithFeed(c.width, c.height, c.bytesPerPixel, 0, {255, 255, 255, 255},
                  {source.data(), previous.data(), work1.data(), map.data()},
                  {source.data(), previous.data(), work2.data(), map.data()});
    EXPECT_EQ(work1.bytes(), std::vector<uint8_t>(work1.size(), 7));
    EXPECT_EQ(work2.bytes(), std::vector<uint8_t>(work2.size(), 7));
  }
}

// A 3-byte pixel starts at three bytes per pixel: eye 1's map clamps to the
// last pixel of its source, which is its last three bytes; eye 2's reads
// pixel (1, 1) of its own.
TEST(RemapWithFeed, ThreeBytePixelsAddressTheSourceAtThreeBytes) {
  GuardedImage source1(5, 3, 3), source2(5, 3, 3), previous(5, 3, 3, 255), work1(5, 3, 3), work2(5, 3, 3);
  for (std::size_t i = 0; i < source1.size(); ++i) {
    source1.data()[i] = uint8_t(i);
    source2.data()[i] = uint8_t(100 + i);
  }
  const std::vector<WarpPoint> map1(15, WarpPoint{1e9f, 1e9f}), map2(15, WarpPoint{3.0f, 1.0f});
  remapWithFeed(5, 3, 3, 0, {255, 255, 255, 0}, {source1.data(), previous.data(), work1.data(), map1.data()},
                {source2.data(), previous.data(), work2.data(), map2.data()});
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(work1.pixel(x, y)[k], 42 + k);
        EXPECT_EQ(work2.pixel(x, y)[k], 118 + k);
      }
    }
  }
  EXPECT_TRUE(work1.guardsIntact() && work2.guardsIntact());
}

// ---------------------------------------------------------------------------
// Per-frame settings.

struct PhaseStep {
  int32_t wavePhase, startPhase;
};

std::vector<PhaseStep> runPhases(Variant v, const Values& values, int32_t wavePhase, int frames) {
  std::vector<PhaseStep> steps;
  for (int i = 0; i < frames; ++i) {
    const WaveSettings s = frameSettings(v, values, 1920, 1080, 4, wavePhase);
    steps.push_back({wavePhase, s.startPhase});
  }
  return steps;
}

TEST(FrameSettings, Ripple2PhaseAtTheDefaults) {
  const auto steps = runPhases(Variant::Diagonal, defaultsOf(Variant::Diagonal), 0, 2);
  EXPECT_EQ(steps[0].wavePhase, 63570);
  EXPECT_EQ(steps[0].startPhase, 1966);
  EXPECT_EQ(steps[1].wavePhase, 61604);
  EXPECT_EQ(steps[1].startPhase, 0);
}

TEST(FrameSettings, StepAutoAtOneHalfResetsAndJustOffItHolds) {
  struct Case {
    Variant variant;
    float value;
    int32_t before, after, start;
  };
  // Sine Start Y 0.06 gives 3932; Ripple1's and Ripple3's default start is 0.
  for (const Case& c : {Case{Variant::Diagonal, 0.5f, 12345, 0, 3932}, Case{Variant::Diagonal, 0.5001f, 12345, 12345, 16277},
                        Case{Variant::Diagonal, 0.5001f, 61604, 61604, 0}, Case{Variant::Envelope, 0.5f, 999, 0, 0},
                        Case{Variant::Envelope, 0.7f, 64000, 102, 102}, Case{Variant::Envelope, 0.0f, 100, 61540, 61540},
                        Case{Variant::TwoAxis, 0.5f, 4096, 0, 0}, Case{Variant::TwoAxis, 0.7f, 0, 1638, 1638},
                        Case{Variant::TwoAxis, 0.0f, 0, 61440, 61440}, Case{Variant::TwoAxis, 1.0f, 61440, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << nameOf(c.variant) << " at " << c.value << " from " << c.before);
    Values values = defaultsOf(c.variant);
    values[memberOf(c.variant).stepAuto] = c.value;
    const auto steps = runPhases(c.variant, values, c.before, 1);
    EXPECT_EQ(steps[0].wavePhase, c.after);
    EXPECT_EQ(steps[0].startPhase, c.start);
  }
}

TEST(FrameSettings, Ripple1StepAutoAtOneWrapsAfterSixteenFrames) {
  Values values = defaultsOf(Variant::TwoAxis);
  values[param::kStepAuto] = 1.0f;
  const auto steps = runPhases(Variant::TwoAxis, values, 0, 16);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(steps[i].wavePhase, 4096 * (i + 1));
  EXPECT_EQ(steps[15].wavePhase, 0);
}

TEST(FrameSettings, DepthScaleIsWidthPlusHeightOver4050) {
  EXPECT_EQ(depthScale(1920, 1080), 0.740740776f);
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {720, 576}, {3840, 2160}, {4097, 7}}) {
    EXPECT_NEAR(depthScale(w, h), (w + h) / 4050.0, 1e-6 * (w + h) / 4050.0) << w << " x " << h;
  }
}

TEST(FrameSettings, Ripple2WorkedValues) {
  Values values = defaultsOf(Variant::Diagonal);
  values[param::kStepYAuto] = 0.5f;
  int32_t wavePhase = 0;
  const WaveSettings s = frameSettings(Variant::Diagonal, values, 1920, 1080, 4, wavePhase);
  EXPECT_EQ(s.startPhase, 3932);
  EXPECT_EQ(s.rowStep, 77);
  EXPECT_EQ(s.columnStep, 82);
  EXPECT_EQ(s.amplitudeY, 126);
  EXPECT_EQ(s.centre1, 956.5f);
  EXPECT_EQ(s.centre2, 963.5f);
  EXPECT_EQ(s.zs, 0.000602718384f);
  EXPECT_EQ(s.zd, -0.266666681f);
  EXPECT_EQ(s.zf, 0.0370370485f);
  EXPECT_EQ((s.feeds.blue + s.feeds.green + s.feeds.red + s.feeds.alpha), 4 * 255);
  EXPECT_EQ(s.feedbackAmount, 255);
  EXPECT_EQ(s.mixAmount, 255);
  EXPECT_EQ(s.alphaMode, 0);
}

TEST(FrameSettings, Ripple3AndRipple1Defaults) {
  int32_t wavePhase = 0;
  const WaveSettings r3 = frameSettings(Variant::Envelope, defaultsOf(Variant::Envelope), 1920, 1080, 4, wavePhase);
  EXPECT_EQ(r3.startPhase, 1638);
  EXPECT_EQ(r3.rowStep, 159);
  EXPECT_EQ(r3.columnStep, 277);
  EXPECT_EQ(r3.amplitudeY, 85);
  EXPECT_EQ(r3.centre1, 954.4f);
  EXPECT_EQ(r3.centre2, 965.6f);
  EXPECT_EQ(r3.zf, 0.0f);

  wavePhase = 0;
  const WaveSettings r1 = frameSettings(Variant::TwoAxis, defaultsOf(Variant::TwoAxis), 1920, 1080, 4, wavePhase);
  EXPECT_EQ(wavePhase, 1638);
  EXPECT_EQ(r1.startPhase, 1638);
  EXPECT_EQ(r1.columnStep, 31);
  EXPECT_EQ(r1.rowStep, 62);
  EXPECT_EQ(r1.amplitudeX, 48);
  EXPECT_EQ(r1.amplitudeY, 85);
  EXPECT_EQ(r1.centre1, 956.5f);
  EXPECT_EQ(r1.centre2, 963.5f);
  EXPECT_EQ(r1.zf, 0.0f);
}

TEST(FrameSettings, CentresAtTheEndsOfTheirSliders) {
  struct Case {
    Variant variant;
    float left, right;
    float centre1, centre2;
  };
  for (const Case& c : {Case{Variant::Envelope, 0.0f, 1.0f, 952.0f, 968.0f},
                        Case{Variant::Diagonal, 0.0f, 1.0f, 955.0f, 965.0f},
                        Case{Variant::TwoAxis, 1.0f, 0.0f, 965.0f, 955.0f}}) {
    SCOPED_TRACE(testing::nameOf(c.variant));
    Values values = defaultsOf(c.variant);
    values[param::kCtrXLeftEye] = c.left;
    values[param::kCtrXRightEye] = c.right;
    int32_t wavePhase = 0;
    const WaveSettings s = frameSettings(c.variant, values, 1920, 1080, 4, wavePhase);
    EXPECT_EQ(s.centre1, c.centre1);
    EXPECT_EQ(s.centre2, c.centre2);
  }
}

TEST(FrameSettings, AlphaModeIsTruncatedTwice) {
  for (auto [value, mode] : {std::pair{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {0.99f, 1}, {1.0f, 2}}) {
    Values values = defaultsOf(Variant::Diagonal);
    values[param::kAlphaMode] = value;
    int32_t wavePhase = 0;
    EXPECT_EQ(frameSettings(Variant::Diagonal, values, 8, 8, 4, wavePhase).alphaMode, mode) << value;
  }
}

// The phase steps are one more than the truncated product, so a slider at 0
// still steps the wave: by one per row and per column, and Ripple1's by one
// per column and two per row.
TEST(FrameSettings, PhaseStepsAtTheEndsOfTheirSliders) {
  struct Case {
    Variant variant;
    uint32_t slider;
    float value;
    int32_t rowStep, columnStep;
  };
  // The defaults: Ripple2's "Vert Step Y" 0.15 and "Horiz Step Y" 0.16 give 77
  // and 82, Ripple3's "Horiz Step Y" 0.54 gives 277.
  for (const Case& c : {Case{Variant::Diagonal, param::kVertStepY, 0.0f, 1, 82},
                        Case{Variant::Diagonal, param::kVertStepY, 1.0f, 513, 82},
                        Case{Variant::Diagonal, param::kHorizStepY, 0.0f, 77, 1},
                        Case{Variant::Diagonal, param::kHorizStepY, 1.0f, 77, 513},
                        Case{Variant::Envelope, param::kVertStepY, 0.0f, 1, 277},
                        Case{Variant::TwoAxis, param::kSineStep, 0.0f, 2, 1},
                        Case{Variant::TwoAxis, param::kSineStep, 1.0f, 1026, 513}}) {
    SCOPED_TRACE(::testing::Message() << nameOf(c.variant) << ", row " << c.slider << " at " << c.value);
    Values values = defaultsOf(c.variant);
    values[c.slider] = c.value;
    int32_t wavePhase = 0;
    const WaveSettings s = frameSettings(c.variant, values, 1920, 1080, 4, wavePhase);
    EXPECT_EQ(s.rowStep, c.rowStep);
    EXPECT_EQ(s.columnStep, c.columnStep);
  }
}

// ---------------------------------------------------------------------------
// Warp maps.

struct Maps {
  std::vector<WarpPoint> eye1, eye2;
  int32_t width;
  WarpPoint at1(int x, int y) const { return eye1[std::size_t(y) * width + x]; }
  WarpPoint at2(int x, int y) const { return eye2[std::size_t(y) * width + x]; }
};

Maps buildMaps(const WaveSettings& s, std::span<const SinCosEntry> table) {
  Maps maps{std::vector<WarpPoint>(std::size_t(s.width) * s.height), std::vector<WarpPoint>(std::size_t(s.width) * s.height),
            s.width};
  buildWarpMaps(s, table.data(), maps.eye1.data(), maps.eye2.data());
  return maps;
}

TEST(WarpMaps, Ripple2WorkedPointsAt1920x1080) {
  const auto table = sinCosTable();
  Values values = defaultsOf(Variant::Diagonal);
  values[param::kStepYAuto] = 0.5f;
  int32_t wavePhase = 0;
  const WaveSettings s = frameSettings(Variant::Diagonal, values, 1920, 1080, 4, wavePhase);
  const Maps maps = buildMaps(s, table);

  EXPECT_EQ(table[3932].sinValue, 24124);
  EXPECT_EQ(table[58696].sinValue, -39962);
  struct Case {
    int x, y;
    float x1, x2, y12;
  };
  for (const Case& c : {Case{0, 0, 956.577759f, 963.582581f, 316.099213f},
                        Case{960, 540, 1917.15576f, 1924.16064f, 589.029541f},
                        Case{1919, 1079, 2876.73364f, 2883.73828f, 143.831802f}}) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(maps.at1(c.x, c.y).x, c.x1);
    EXPECT_EQ(maps.at1(c.x, c.y).y, c.y12);
    EXPECT_EQ(maps.at2(c.x, c.y).x, c.x2);
    EXPECT_EQ(maps.at2(c.x, c.y).y, c.y12);
  }
  EXPECT_EQ(sourceColumn(maps.at1(960, 540).x, 1920), 957);
  EXPECT_EQ(sourceColumn(maps.at2(960, 540).x, 1920), 964);
}

TEST(WarpMaps, Ripple3EnvelopeRowsAtTheDefaults) {
  const auto table = sinCosTable();
  int32_t wavePhase = 0;
  const WaveSettings s = frameSettings(Variant::Envelope, defaultsOf(Variant::Envelope), 1920, 1080, 4, wavePhase);
  auto within = [](int y, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [first, last] : ranges)
      if (y >= first && y <= last) return true;
    return false;
  };
  for (int y = 0; y < 1080; ++y) {
    const int32_t a = rowAmplitude(s, table.data(), y);
    ASSERT_EQ(a == 84, within(y, {{93, 113}, {506, 525}, {918, 937}})) << "row " << y << " amplitude " << a;
    ASSERT_EQ(a == -85, within(y, {{300, 319}, {712, 731}})) << "row " << y << " amplitude " << a;
    ASSERT_EQ(a < 0, within(y, {{207, 412}, {619, 824}, {1031, 1079}})) << "row " << y << " amplitude " << a;
  }
  const int32_t firstRows[] = {0, 1, 2, 3, 5};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(rowAmplitude(s, table.data(), y), firstRows[y]) << y;
}

TEST(WarpMaps, Ripple3EnvelopeAtTheEndsOfItsSliders) {
  const auto table = sinCosTable();
  struct Case {
    float vertStep, strength;
    int32_t y, amplitude;
  };
  // Both at 1: row 96 is three quarters of a turn along the envelope (513 x 96
  // mod 65536 = 49248) and gets the full upward amplitude. "Vert Step Y" at 0
  // still steps the envelope by one a row: 0 at the top, 8 at the bottom.
  for (const Case& c : {Case{1.0f, 1.0f, 96, -128}, Case{1.0f, 1.0f, 0, 0}, Case{0.0f, 0.67f, 0, 0},
                        Case{0.0f, 0.67f, 1079, 8}}) {
    SCOPED_TRACE(::testing::Message() << "Vert Step Y " << c.vertStep << ", strength " << c.strength << ", row " << c.y);
    Values values = defaultsOf(Variant::Envelope);
    values[param::kVertStepY] = c.vertStep;
    values[param::kSineStrengthY] = c.strength;
    int32_t wavePhase = 0;
    const WaveSettings s = frameSettings(Variant::Envelope, values, 1920, 1080, 4, wavePhase);
    EXPECT_EQ(rowAmplitude(s, table.data(), c.y), c.amplitude);
  }
}

// "Vert Step Y" at 0 moves Ripple2's wave by one phase step a row. With the
// depth terms at 0 a map's y is the waved row itself, so column 0 of row y
// reads row y + 128 + ((sin(y) x 128) >> 16), wrapped into the frame.
TEST(WarpMaps, Ripple2VertStepYAtZeroStepsOneAPhaseARow) {
  const auto table = sinCosTable();
  Values values = defaultsOf(Variant::Diagonal);
  values[param::kSineStart] = 0.0f;
  values[param::kVertStepY] = 0.0f;
  values[param::kSineStrengthY] = 1.0f;
  values[param::kStepYAuto] = 0.5f;
  for (uint32_t i : {param::kSourceZMod, param::kDestZMod, param::kDiffZMod}) values[i] = 0.5f;
  constexpr int32_t kH = 1080;
  int32_t wavePhase = 0;
  const WaveSettings s = frameSettings(Variant::Diagonal, values, 1, kH, 4, wavePhase);
  const Maps maps = buildMaps(s, table);
  for (int y = 0; y < kH; ++y) {
    const int sy = (y + 128 + ((table[y].sinValue * 128) >> 16)) % kH;
    ASSERT_EQ(maps.at1(0, y).y, float(sy)) << "row " << y;
  }
  EXPECT_EQ(maps.at1(0, 1079).y, 140.0f);  // sin 6767: 1079 + 128 + 13 - 1080
}

// A row waved above row 0 continues at the bottom: with depth factors at 0
// the map's y is the waved row itself.
TEST(WarpMaps, Ripple3WrapsRowsAboveTheTopToTheBottom) {
  const auto table = sinCosTable();
  Values values = defaultsOf(Variant::Envelope);
  values[param::kSineStart] = 16384.5f / 65535.0f;  // phase 16384, sinValue 65536
  values[param::kVertStepY] = 1.0f;
  values[param::kSineStrengthY] = 1.0f;
  values[param::kStepYAuto] = 0.5f;
  for (uint32_t i : {param::kSourceZMod, param::kDestZMod, param::kDiffZMod}) values[i] = 0.5f;
  int32_t wavePhase = 0;
  const WaveSettings s = frameSettings(Variant::Envelope, values, 24, 1080, 4, wavePhase);
  ASSERT_EQ(s.startPhase, 16384);
  const Maps maps = buildMaps(s, table);
  EXPECT_EQ(maps.at1(0, 96).y, 920.0f);  // 96 - 128 - 128 = -160
  EXPECT_EQ(maps.at2(0, 96).y, 920.0f);
  for (int x = 0; x < 24; ++x) EXPECT_EQ(maps.at1(x, 0).y, 0.0f) << "row 0 never moves, column " << x;
}

// Ripple2 and Ripple1 only move rows downward; past the bottom they continue at the top.
TEST(WarpMaps, RowsWavedPastTheBottomContinueAtTheTop) {
  const auto table = sinCosTable();
  struct Case {
    Variant variant;
    int32_t height;
    float row0;  // map y of pixel (0, 0) at the wave's crest: 2 x 128 mod H
  };
  for (const Case& c : {Case{Variant::Diagonal, 100, 56.0f}, Case{Variant::TwoAxis, 100, 56.0f},
                        Case{Variant::TwoAxis, 7, 4.0f}, Case{Variant::Diagonal, 1, 0.0f}}) {
    SCOPED_TRACE(::testing::Message() << nameOf(c.variant) << ", " << c.height << " rows");
    Values values = defaultsOf(c.variant);
    values[param::kSineStart] = 16384.5f / 65535.0f;
    values[memberOf(c.variant).stepAuto] = 0.5f;
    values[memberOf(c.variant).strengthY] = 1.0f;
    for (uint32_t i : {param::kSourceZMod, param::kDestZMod, param::kDiffZMod}) values[i] = 0.5f;
    int32_t wavePhase = 0;
    const WaveSettings s = frameSettings(c.variant, values, 5, c.height, 4, wavePhase);
    const Maps maps = buildMaps(s, table);
    EXPECT_EQ(maps.at1(0, 0).y, c.row0);
  }
}

// Map points with every depth term non-zero and the waves on, against the
// formulas written out plainly. Ripple1: wave index u = (u0 + (s + 1)(x +
// 2y)) mod 65536; sx = x + ax + ((q ax) >> 16) and sy likewise, each taken
// into the frame by a true modulo; X = (sx - W2) zs; x part x + sqrt(((c zf)^2
// + (c + X)^2) + X^2), y part sy + sqrt((((Ys - Yr) zf)^2 + Ys^2) + Yr^2).
// Ripple2: u = (p0 + vstep y + (hstep + 1) x) mod 65536; X = (x - W2) zs;
// A = c + X, D = (X - A) zf; x part x + sqrt((A^2 + X^2) + D^2), y part sy +
// sqrt((Ys^2 + Yr^2) + ((Ys - Yr) zf)^2). Both: Ys = (sy - H2) zs, Yr = (y -
// H2) zd, each root in double of the float sum. On 9 x 5 the waves wrap
// several times over; the wide and the tall frames make the depth terms large
// enough for the order of the sums, which is all the two families' formulas
// differ in, to show in the last bits.
TEST(WarpMaps, PointsFollowTheWrittenFormulas) {
  const auto table = sinCosTable();
  struct Case {
    Variant variant;
    int32_t width, height;
    float wave[5];   // the first five rows
    float depth[4];  // "Source Z Mod", "Dest Z Mod", "Diff Z Mod", "Xtra Z Mod"
  };
  const Case cases[] = {
      {Variant::TwoAxis, 9, 5, {0.3f, 0.06f, 0.38f, 0.67f}, {0.9f, 0.1f, 0.95f, 0.0f}},
      {Variant::TwoAxis, 9, 5, {0.8f, 0.5f, 0.05f, 0.02f}, {0.1f, 0.8f, 0.2f, 0.3f}},
      {Variant::TwoAxis, 9, 5, {0.0f, 0.0f, 0.01f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
      {Variant::TwoAxis, 1921, 3, {0.3f, 0.06f, 0.38f, 0.67f}, {0.9f, 0.1f, 0.95f, 0.0f}},
      {Variant::TwoAxis, 5, 1081, {0.6f, 0.01f, 0.5f, 0.67f}, {0.05f, 0.97f, 0.9f, 0.01f}},
      {Variant::Diagonal, 9, 5, {0.06f, 0.15f, 0.16f, 0.0f, 0.99f}, {1.0f, 0.14f, 0.55f, 0.24f}},
      {Variant::Diagonal, 1921, 3, {0.7f, 0.0f, 1.0f, 0.0f, 0.5f}, {0.9f, 0.1f, 0.95f, 0.0f}},
      {Variant::Diagonal, 5, 1081, {0.2f, 0.3f, 0.0f, 0.0f, 1.0f}, {0.05f, 0.97f, 0.9f, 0.01f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << nameOf(c.variant) << " " << c.width << " x " << c.height << ", wave "
                                      << c.wave[0] << " " << c.wave[1] << " " << c.wave[2] << " " << c.wave[3] << " "
                                      << c.wave[4]);
    const bool twoAxis = c.variant == Variant::TwoAxis;
    Values values = defaultsOf(c.variant);
    for (uint32_t i = 0; i < 5; ++i) values[i] = c.wave[i];
    values[memberOf(c.variant).stepAuto] = 0.5f;
    for (uint32_t i = 0; i < 4; ++i) values[param::kSourceZMod + i] = c.depth[i];
    int32_t wavePhase = 0;
    const WaveSettings s = frameSettings(c.variant, values, c.width, c.height, 4, wavePhase);
    ASSERT_TRUE(s.zs != 0.0f && s.zd != 0.0f && s.zf != 0.0f);
    const Maps maps = buildMaps(s, table);

    const int32_t w = c.width, h = c.height;
    const int32_t p0 = int32_t(65535.0f * c.wave[0]);
    // Ripple1: s, ax, ay. Ripple2: vstep, hstep, amp.
    const int32_t step1 = int32_t(512.0f * c.wave[1]), step2 = int32_t(512.0f * c.wave[2]);
    const int32_t ax = twoAxis ? int32_t(128.0f * c.wave[2]) : 0;
    const int32_t ay = int32_t(128.0f * c.wave[twoAxis ? 3 : 4]);
    const float zs = s.zs, zd = s.zd, zf = s.zf;
    int wrappedColumns = 0, wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const int32_t u = twoAxis ? (p0 + (step1 + 1) * (x + 2 * y)) % 65536
                                  : (p0 + (step1 + 1) * y + (step2 + 1) * x) % 65536;
        const int32_t q = table[u].sinValue;
        const int32_t rawX = x + ax + ((q * ax) >> 16), rawY = y + ay + ((q * ay) >> 16);
        wrappedColumns += rawX >= w;
        const int32_t sx = (rawX % w + w) % w, sy = (rawY % h + h) % h;
        const float X = float(sx - w / 2) * zs, Ys = float(sy - h / 2) * zs, Yr = float(y - h / 2) * zd;
        const float E = (Ys - Yr) * zf;
        const float yPart = float(double(sy) + std::sqrt(double(twoAxis ? E * E + Ys * Ys + Yr * Yr
                                                                           : Ys * Ys + Yr * Yr + E * E)));
        for (int eye = 1; eye <= 2; ++eye) {
          const float centre = eye == 1 ? s.centre1 : s.centre2;
          const float A = centre + X, D = (X - A) * zf;
          const float xPart = float(double(x) + std::sqrt(double(twoAxis ? (centre * zf) * (centre * zf) + A * A + X * X
                                                                         : A * A + X * X + D * D)));
          const WarpPoint p = eye == 1 ? maps.at1(x, y) : maps.at2(x, y);
          if ((p.x != xPart || p.y != yPart) && ++wrong <= 5) {
            ADD_FAILURE() << "eye " << eye << " (" << x << ", " << y << "): (" << p.x << ", " << p.y
                          << ") instead of (" << xPart << ", " << yPart << ")";
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    if (twoAxis) {
      EXPECT_GT(wrappedColumns, 0);
    }
  }
}

}  // namespace
}  // namespace sinewarp
