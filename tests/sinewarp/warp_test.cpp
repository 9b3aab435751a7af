// The sine-wave building blocks against their published numbers: the sine
// table, the fed blend, remapWithFeed, the per-frame settings and the maps.

#include <gtest/gtest.h>

#include <vector>

#include "effects/sinewarp/warp.h"
#include "tests/sinewarp/support.h"

namespace sinewarp {
namespace {

using testing::defaultsOf;
using testing::Values;
using testsupport::GuardedImage;

std::vector<SinCosEntry> sinCosTable() {
  std::vector<SinCosEntry> table(kSinCosEntries);
  buildSinCosTable(table.data());
  return table;
}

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
        ASSERT_EQ(feedByte(q, s, f), q - ((f * (q - s) + 255) >> 8)) << q << " " << s << " " << f;
}

// One pixel of both eyes through remapWithFeed: every byte of the previous
// pixel q, the source pixel s and the feeds f.
struct FeedCase {
  int q, s, f, expected;
};

TEST(RemapWithFeed, WorkedFeedSteps) {
  for (const FeedCase& c : {FeedCase{0, 255, 255, 254}, FeedCase{255, 0, 255, 0}, FeedCase{10, 20, 255, 19},
                            FeedCase{20, 10, 255, 10}, FeedCase{0, 255, 128, 127}, FeedCase{255, 0, 128, 127},
                            FeedCase{0, 1, 255, 0}, FeedCase{255, 0, 1, 254}, FeedCase{0, 255, 1, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.q << ", " << c.s << ", " << c.f);
    GuardedImage source(1, 1, 4, uint8_t(c.s)), previous(1, 1, 4, uint8_t(c.q)), work1(1, 1, 4), work2(1, 1, 4);
    const WarpPoint map{0.0f, 0.0f};
    remapWithFeed(1, 1, 4, 1, {c.f, c.f, c.f, c.f}, {source.data(), previous.data(), work1.data(), &map},
                  {source.data(), previous.data(), work2.data(), &map});
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(work1.data()[k], c.expected) << "byte " << k;
      EXPECT_EQ(work2.data()[k], c.expected) << "byte " << k;
    }
  }
}

// With the previous image white and the full feed, the work pixel is exactly
// the source pixel it read, so a source that spells its coordinates shows
// which pixel the remap took.
struct ReadAt {
  int column, row;
};

ReadAt remapReads(int32_t width, int32_t height, WarpPoint point) {
  GuardedImage source(width, height, 4), previous(width, height, 4, 255), work1(width, height, 4),
      work2(width, height, 4);
  testing::fillCoordinates(source, 1);
  const std::vector<WarpPoint> map(std::size_t(width) * height, point);
  remapWithFeed(width, height, 4, 0, {255, 255, 255, 255}, {source.data(), previous.data(), work1.data(), map.data()},
                {source.data(), previous.data(), work2.data(), map.data()});
  EXPECT_TRUE(work1.bytes() == work2.bytes());
  const uint8_t* p = work1.pixel(width - 1, height - 1);
  return {p[0] | ((p[1] & 0x7F) << 8), p[2] | ((p[3] & 0x3F) << 8)};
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
    EXPECT_EQ(remapReads(c.width, 2, {c.mapX, 1.0f}).column, c.column);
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
    EXPECT_EQ(remapReads(3, c.height, {1.0f, c.mapY}).row, c.row);
  }
}

// Byte 3 by pixel size and alpha mode, on a 3 x 2 frame whose map reads each
// pixel's own position: source alpha 200, previous alpha 100, alpha feed 128.
TEST(RemapWithFeed, AlphaFollowsTheVariant) {
  struct Case {
    int32_t bytesPerPixel;
    int32_t alphaMode;
    int alpha;  // -1: no alpha byte
  };
  constexpr int32_t kW = 3, kH = 2;
  std::vector<WarpPoint> map;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) map.push_back({float(x + (kW >> 1)), float(y)});
  for (const Case& c : {Case{4, 0, 200}, Case{4, 1, 150}, Case{4, 2, 255}, Case{4, 7, 255}, Case{4, -1, 255},
                        Case{3, 0, -1}, Case{3, 1, -1}, Case{3, 2, -1}}) {
    SCOPED_TRACE(::testing::Message() << c.bytesPerPixel << " bytes, alpha mode " << c.alphaMode);
    GuardedImage source(kW, kH, c.bytesPerPixel, 200), previous(kW, kH, c.bytesPerPixel, 100),
        work1(kW, kH, c.bytesPerPixel, 7), work2(kW, kH, c.bytesPerPixel, 7);
    remapWithFeed(kW, kH, c.bytesPerPixel, c.alphaMode, {0, 64, 255, 128},
                  {source.data(), previous.data(), work1.data(), map.data()},
                  {source.data(), previous.data(), work2.data(), map.data()});
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        for (const GuardedImage* work : {&work1, &work2}) {
          const uint8_t* p = work->pixel(x, y);
          // Blue keeps the previous byte, green moves a quarter, red all but a step.
          EXPECT_EQ(p[0], 100);
          EXPECT_EQ(p[1], 125);
          EXPECT_EQ(p[2], 199);
          if (c.alpha >= 0) {
            EXPECT_EQ(p[3], c.alpha);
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

// The last pixel of a 3-byte source is its last three bytes.
TEST(RemapWithFeed, ThreeBytePixelsAddressTheSourceAtThreeBytes) {
  GuardedImage source(5, 3, 3), previous(5, 3, 3, 255), work(5, 3, 3);
  for (std::size_t i = 0; i < source.size(); ++i) source.data()[i] = uint8_t(i);
  const std::vector<WarpPoint> map(15, WarpPoint{1e9f, 1e9f});
  remapWithFeed(5, 3, 3, 0, {255, 255, 255, 0}, {source.data(), previous.data(), work.data(), map.data()},
                {source.data(), previous.data(), work.data(), map.data()});
  for (int k = 0; k < 3; ++k) EXPECT_EQ(work.pixel(0, 0)[k], 42 + k);
  EXPECT_TRUE(work.guardsIntact());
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
    uint32_t stepAuto;
    float value;
    int32_t before, after, start;
  };
  // Sine Start Y 0.06 gives 3932; Ripple1's and Ripple3's default start is 0.
  for (const Case& c : {Case{Variant::Diagonal, param::kStepYAuto, 0.5f, 12345, 0, 3932},
                        Case{Variant::Diagonal, param::kStepYAuto, 0.5001f, 12345, 12345, 16277},
                        Case{Variant::Diagonal, param::kStepYAuto, 0.5001f, 61604, 61604, 0},
                        Case{Variant::Envelope, param::kStepYAuto, 0.5f, 999, 0, 0},
                        Case{Variant::Envelope, param::kStepYAuto, 0.7f, 64000, 102, 102},
                        Case{Variant::Envelope, param::kStepYAuto, 0.0f, 100, 61540, 61540},
                        Case{Variant::TwoAxis, param::kStepAuto, 0.5f, 4096, 0, 0},
                        Case{Variant::TwoAxis, param::kStepAuto, 0.7f, 0, 1638, 1638},
                        Case{Variant::TwoAxis, param::kStepAuto, 0.0f, 0, 61440, 61440},
                        Case{Variant::TwoAxis, param::kStepAuto, 1.0f, 61440, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << testing::nameOf(c.variant) << " at " << c.value << " from " << c.before);
    Values values = defaultsOf(c.variant);
    values[c.stepAuto] = c.value;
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

// ---------------------------------------------------------------------------
// Warp maps.

struct Maps {
  std::vector<WarpPoint> eye1, eye2;
  int32_t width;
  WarpPoint at1(int x, int y) const { return eye1[std::size_t(y) * width + x]; }
  WarpPoint at2(int x, int y) const { return eye2[std::size_t(y) * width + x]; }
};

Maps buildMaps(const WaveSettings& s, const std::vector<SinCosEntry>& table) {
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
  // Both at 1: row 96 has envelope index 49248 and the full upward amplitude.
  EXPECT_EQ(envelopeAmplitude(table.data(), 513, 128, 96), -128);
  EXPECT_EQ((513 * 96) % 65536, 49248);
  // "Vert Step Y" at 0 still steps the envelope by one a row: 0 at the top, 8 at the bottom.
  EXPECT_EQ(envelopeAmplitude(table.data(), 1, 85, 0), 0);
  EXPECT_EQ(envelopeAmplitude(table.data(), 1, 85, 1079), 8);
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
    uint32_t strength;
    int32_t height;
    float row0;  // map y of pixel (0, 0) at the wave's crest: 2 x 128 mod H
  };
  for (const Case& c : {Case{Variant::Diagonal, param::kSineStrengthY, 100, 56.0f},
                        Case{Variant::TwoAxis, param::kTwoAxisStrengthY, 100, 56.0f},
                        Case{Variant::TwoAxis, param::kTwoAxisStrengthY, 7, 4.0f},
                        Case{Variant::Diagonal, param::kSineStrengthY, 1, 0.0f}}) {
    SCOPED_TRACE(::testing::Message() << testing::nameOf(c.variant) << ", " << c.height << " rows");
    Values values = defaultsOf(c.variant);
    values[param::kSineStart] = 16384.5f / 65535.0f;
    values[c.variant == Variant::TwoAxis ? param::kStepAuto : param::kStepYAuto] = 0.5f;
    values[c.strength] = 1.0f;
    for (uint32_t i : {param::kSourceZMod, param::kDestZMod, param::kDiffZMod}) values[i] = 0.5f;
    int32_t wavePhase = 0;
    const WaveSettings s = frameSettings(c.variant, values, 5, c.height, 4, wavePhase);
    const Maps maps = buildMaps(s, table);
    EXPECT_EQ(maps.at1(0, 0).y, c.row0);
  }
}

}  // namespace
}  // namespace sinewarp
