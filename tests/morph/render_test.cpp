// The morph render on eye buffers: the fast path against the plain form, the
// morph's progress, the shading arithmetic and the lookups.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "effects/morph/maps.h"
#include "effects/morph/render.h"
#include "effects/wormhole/maps.h"
#include "tests/morph/effect_instance.h"
#include "tests/morph/reference_render.h"
#include "tests/support/team.h"

namespace {

using morph::MapEntry;
using morphtest::EffectInstance;
using testsupport::TwoEyeFrame;
using namespace morph;
using namespace morph::param;  // parameter indices

constexpr int32_t kBits24 = 1, kBits32 = 2;

void fillRandom(TwoEyeFrame& frame, std::mt19937& random) {
  for (auto* image : {&frame.eye1, &frame.eye2}) {
    uint8_t* p = image->data();
    for (std::size_t i = 0; i < image->size(); ++i) p[i] = uint8_t(random() >> 24);
  }
}

bool sameBytes(const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// A map as the instance's builder calls define it.
std::vector<MapEntry> mapOf(const MorphState& s, int mapNumber) {
  std::vector<MapEntry> map(std::size_t(entryCount(s.grid)));
  readMap(s, mapNumber, map.data());
  return map;
}

// The first difference between the instance's state and the plain form's.
std::string stateDifference(const MorphState& s, const morphtest::ReferenceState& r, std::size_t eyeBytes) {
  const std::size_t n = std::size_t(entryCount(s.grid)) * sizeof(MapEntry);
  if (!sameBytes(mapOf(s, kCurrentMap).data(), r.current.data(), n)) return "current map";
  for (int t = 0; t < kTargetCount; ++t) {
    if (!sameBytes(mapOf(s, t + 1).data(), r.targets[t].data(), n)) return "target " + std::to_string(t + 1);
  }
  if (!sameBytes(&s.phaseX, &r.phaseX, sizeof(double)) || !sameBytes(&s.phaseY, &r.phaseY, sizeof(double))) {
    return "phases";
  }
  if (!sameBytes(&s.scrollX, &r.scrollX, sizeof(double)) || !sameBytes(&s.scrollY, &r.scrollY, sizeof(double))) {
    return "scrolls";
  }
  if (s.selectedTarget != r.selectedTarget) return "selected target";
  if (!sameBytes(&s.morphProgress, &r.morphProgress, sizeof(float))) return "morph progress";
  if (!sameBytes(s.workEye1.get(), r.workEye1.data(), eyeBytes)) return "work eye 1";
  if (!sameBytes(s.workEye2.get(), r.workEye2.data(), eyeBytes)) return "work eye 2";
  return "";
}

// Parameter changes frame by frame: both centres, every target, the morph
// weights 0 and 1, every shading path, tiling, offsets and phases.
struct ParamChange {
  uint32_t index;
  float value;
};
const std::vector<std::vector<ParamChange>> kSchedule = {
    {},
    {{kCtrXLeftEye, 0.3f}},
    {{kCtrXRightEye, 0.6f}, {kTwisterMap, 0.9f}, {kMapBlend, 0.35f}, {kShadeAmount, 1.0f}, {kAlphaShade, 0.5f},
     {kFxAmount, 0.6f}, {kScaleX, 0.1f}, {kScaleY, 1.0f}, {kTransposeX, 0.0f}, {kTransposeY, 1.0f},
     {kCosXSinX, 0.8f}, {kSinYSinY, 0.4f}, {kOffsetX, 0.9f}, {kOffsetY, 0.2f}},
    {{kCtrXLeftEye, 0.0f}, {kCtrXRightEye, 1.0f}, {kTwisterMap, 0.2f}, {kShadeAmount, 0.0f}},
    {{kMapBlend, 0.0f}, {kTwisterMap, 0.26f}, {kShadeAmount, 0.9f}, {kAlphaShade, 0.0f}, {kScaleX, 0.0f}},
    {{kMapBlend, 1.0f}, {kTwisterMap, 0.6f}, {kCtrXLeftEye, 0.5f}, {kCtrXRightEye, 0.5f}, {kFxAmount, 0.0f}},
    {{kMapBlend, 0.2f}, {kTransposeX, 0.73f}, {kTransposeY, 0.31f}, {kFxAmount, 1.0f}, {kScaleY, 0.0f}},
};

// A centre moved before the first frame (the current map stays the build of
// the creation's centres), then frames after the morph has stopped: the
// remap's view of the current map kept, remade for new shading strengths, a
// target selected but never read, one morphed toward while its centres move,
// shading off and on.
const std::vector<std::vector<ParamChange>> kSettledSchedule = {
    {{kCtrXRightEye, 0.7f}},
    {{kMapBlend, 1.0f}},
    {},
    {{kShadeAmount, 0.3f}},
    {{kAlphaShade, 0.6f}},
    {},
    {{kCtrXLeftEye, 0.7f}, {kTwisterMap, 0.1f}},
    {{kMapBlend, 0.3f}, {kTwisterMap, 0.4f}},
    {{kCtrXRightEye, 0.2f}},
    {{kShadeAmount, 0.0f}},
    {},
    {{kFxAmount, 0.5f}, {kShadeAmount, 1.0f}, {kAlphaShade, 0.0f}},
    {},
    {{kTwisterMap, 0.9f}, {kMapBlend, 0.0f}},
};

struct RenderCase {
  const char* builders;
  int32_t width, height, bitDepth, orientation, frames;
  const std::vector<std::vector<ParamChange>>* schedule = &kSchedule;
  bool outputIsInput = false;  // the output eyes are the input eyes
};

const MapBuilders& buildersNamed(const std::string& name) {
  return name == "morph" ? kMorphMapBuilders : wormhole::kWormholeMapBuilders;
}

void compareWithPlainForm(const RenderCase& c, int threads) {
  SCOPED_TRACE(std::string(c.builders) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " bpp " +
               std::to_string(c.bitDepth == kBits32 ? 4 : 3) + " orientation " + std::to_string(c.orientation) +
               " threads " + std::to_string(threads));
  const MapBuilders& builders = buildersNamed(c.builders);
  testsupport::withTeam(threads, [&] {
    EffectInstance fast(c.width, c.height, c.bitDepth, c.orientation, builders);
    ASSERT_TRUE(fast.ok());
    const int32_t bpp = fast.bpp();
    const std::size_t eyeBytes = std::size_t(c.width) * std::size_t(c.height) * std::size_t(bpp);
    morphtest::ReferenceState plain = morphtest::copyState(fast.state(), c.width, c.height, bpp);
    std::array<float, 19> params{};
    for (uint32_t i = 0; i < params.size(); ++i) params[i] = fast.param(i);

    std::mt19937 random(uint32_t(c.width * 31 + c.height));
    TwoEyeFrame in(c.width, c.height, bpp), separateOut(c.width, c.height, bpp), plainOut(c.width, c.height, bpp);
    TwoEyeFrame plainIn(c.width, c.height, bpp);
    TwoEyeFrame& out = c.outputIsInput ? in : separateOut;
    const auto& schedule = *c.schedule;
    for (int f = 0; f < c.frames; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      for (const ParamChange& change : schedule[std::size_t(f) % schedule.size()]) {
        fast.set(change.index, change.value);
        params[change.index] = change.value;
      }
      fillRandom(in, random);
      std::memcpy(plainIn.eye1.data(), in.eye1.data(), in.eye1.size());
      std::memcpy(plainIn.eye2.data(), in.eye2.data(), in.eye2.size());
      fast.frame(in, out);
      morphtest::referenceFrame(plain, {c.width, c.height, bpp, c.orientation, params.data(), builders,
                                        plainIn.eye1.data(), plainIn.eye2.data(), plainOut.eye1.data(),
                                        plainOut.eye2.data()});
      ASSERT_EQ(stateDifference(fast.state(), plain, eyeBytes), "");
      ASSERT_EQ(out.eye1.bytes(), plainOut.eye1.bytes());
      ASSERT_EQ(out.eye2.bytes(), plainOut.eye2.bytes());
      ASSERT_TRUE(out.guardsIntact() && in.guardsIntact());
    }
  });
}

const RenderCase kFullCases[] = {
    {"morph", 1, 1, kBits32, 1, 7},     {"wormhole", 1, 1, kBits24, 2, 7},  {"morph", 3, 2, kBits24, 2, 7},
    {"wormhole", 3, 2, kBits32, 1, 7},  {"morph", 15, 7, kBits32, 1, 14},   {"wormhole", 15, 7, kBits24, 2, 14},
    {"morph", 1, 40, kBits24, 1, 7},    {"wormhole", 41, 1, kBits32, 2, 7}, {"morph", 64, 33, kBits24, 2, 7},
    {"wormhole", 64, 33, kBits32, 1, 7}, {"morph", 97, 54, kBits32, 2, 7},
    {"morph", 37, 21, kBits32, 1, 14, &kSettledSchedule},      {"wormhole", 37, 21, kBits24, 2, 14, &kSettledSchedule},
    {"wormhole", 29, 18, kBits32, 2, 14, &kSettledSchedule},   {"morph", 29, 18, kBits24, 1, 14, &kSettledSchedule},
    {"morph", 23, 17, kBits32, 1, 7, &kSchedule, true},        {"wormhole", 23, 17, kBits24, 2, 14, &kSettledSchedule, true},
};

// Frames larger than 4096 pixels on a side, drawn from the quarter grid. A
// few rows (or columns) reach it as well as a huge frame does: each side
// not a multiple of 4 (the last row and column of entries stretch), grids
// under 192 entries high or wide (cells held at the last lookup cell), no
// grid at all, and lookups of more than 65536 cells.
const RenderCase kQuarterCases[] = {
    {"morph", 4097, 5, kBits32, 1, 7},     {"wormhole", 4097, 5, kBits24, 2, 7},
    {"morph", 5000, 2, kBits24, 2, 4},     {"wormhole", 5000, 2, kBits32, 1, 4},
    {"morph", 5003, 30, kBits32, 2, 14},   {"wormhole", 5001, 27, kBits24, 1, 7},
    {"morph", 4099, 23, kBits24, 1, 7},    {"wormhole", 23, 4103, kBits32, 2, 7},
    {"wormhole", 3, 4101, kBits32, 1, 4},  {"morph", 13, 4105, kBits24, 2, 4},
    {"morph", 4101, 19, kBits32, 2, 14, &kSettledSchedule}, {"wormhole", 17, 4099, kBits24, 1, 14, &kSettledSchedule},
    {"wormhole", 4103, 9, kBits32, 1, 7, &kSchedule, true},
    {"morph", 65541, 6, kBits32, 1, 4},    {"wormhole", 7, 65543, kBits24, 2, 4},
};

class FastPathEqualsPlainForm : public ::testing::TestWithParam<RenderCase> {};

TEST_P(FastPathEqualsPlainForm, AtOneAndEightThreads) {
  for (int threads : {1, 8}) compareWithPlainForm(GetParam(), threads);
}

std::string caseName(const ::testing::TestParamInfo<RenderCase>& info) {
  const RenderCase& c = info.param;
  return std::string(c.builders) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
         std::to_string(c.bitDepth == kBits32 ? 32 : 24) + "bit_orientation" + std::to_string(c.orientation) +
         (c.schedule == &kSettledSchedule ? "_settled" : "") + (c.outputIsInput ? "_inPlace" : "");
}

INSTANTIATE_TEST_SUITE_P(FullResolution, FastPathEqualsPlainForm, ::testing::ValuesIn(kFullCases), caseName);
INSTANTIATE_TEST_SUITE_P(QuarterGrid, FastPathEqualsPlainForm, ::testing::ValuesIn(kQuarterCases), caseName);

// Every frame of a given instance is byte-identical at 1, 3 and 8 threads.
TEST(MorphRender, SameBytesForAnyThreadCount) {
  std::vector<std::vector<uint8_t>> results;
  for (int threads : {1, 3, 8}) {
    testsupport::withTeam(threads, [&] {
      EffectInstance inst(123, 45, kBits32, 1, kMorphMapBuilders);
      ASSERT_TRUE(inst.ok());
      TwoEyeFrame in(123, 45, 4), out(123, 45, 4);
      std::mt19937 random(3);
      std::vector<uint8_t> all;
      for (int f = 0; f < 5; ++f) {
        for (const ParamChange& change : kSchedule[std::size_t(f)]) inst.set(change.index, change.value);
        fillRandom(in, random);
        inst.frame(in, out);
        for (auto* image : {&out.eye1, &out.eye2}) {
          const auto bytes = image->bytes();
          all.insert(all.end(), bytes.begin(), bytes.end());
        }
      }
      results.push_back(all);
    });
  }
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
}

// "Map Blend" 0.2 from a target change: 0.2, 0.36, 0.488, ..., 0.98847 on
// the 20th frame and 0.99078 on the 21st; frames 1 to 20 morph, later ones not.
TEST(MorphRender, ProgressRunsToNinetyNinePercentThenTheMorphStops) {
  EffectInstance inst(24, 16, kBits32, 1, kMorphMapBuilders);
  ASSERT_TRUE(inst.ok());
  TwoEyeFrame in(24, 16, 4), out(24, 16, 4);
  const std::map<int, float> expected = {{1, 0.2f}, {2, 0.36f}, {3, 0.488f}, {20, 0.98847f}, {21, 0.99078f}};
  for (int frame = 1; frame <= 24; ++frame) {
    const std::vector<MapEntry> before = mapOf(inst.state(), kCurrentMap);
    inst.frame(in, out);
    const bool moved = before != mapOf(inst.state(), kCurrentMap);
    EXPECT_EQ(moved, frame <= 20) << "frame " << frame;
    if (expected.count(frame)) {
      EXPECT_NEAR(inst.state().morphProgress, expected.at(frame), 5e-6) << frame;
    }
    EXPECT_EQ(inst.state().selectedTarget, 3);
  }
  // The same target keeps the progress; another restarts it.
  inst.set(kTwisterMap, 0.74f);
  inst.frame(in, out);
  EXPECT_GT(inst.state().morphProgress, 0.99f);
  inst.set(kTwisterMap, 0.76f);
  inst.frame(in, out);
  EXPECT_EQ(inst.state().selectedTarget, 4);
  EXPECT_FLOAT_EQ(inst.state().morphProgress, 0.2f);
}

// "Map Blend" 1 reaches full progress at once and 0 never moves: either way
// the current map keeps what creation built, whatever the target.
TEST(MorphRender, MapBlendAtItsEndsLeavesTheCurrentMap) {
  for (float blend : {0.0f, 1.0f}) {
    EffectInstance inst(20, 11, kBits24, 1, wormhole::kWormholeMapBuilders);
    ASSERT_TRUE(inst.ok());
    inst.set(kMapBlend, blend);
    const std::vector<MapEntry> created = mapOf(inst.state(), kCurrentMap);
    TwoEyeFrame in(20, 11, 3), out(20, 11, 3);
    for (float twister : {0.1f, 0.3f, 0.6f, 0.9f, 0.3f}) {
      inst.set(kTwisterMap, twister);
      inst.frame(in, out);
      EXPECT_EQ(inst.state().morphProgress, blend) << blend;
    }
    EXPECT_TRUE(created == mapOf(inst.state(), kCurrentMap)) << blend;
  }
}

TEST(MorphRender, MorphStepRoundsTowardMinusInfinityWithinItsEnds) {
  struct Case {
    int32_t current, target, weight, expected;
  } cases[] = {
      {10, 9, 1, 9},     // floor(-1/256) = -1
      {10, 20, 25, 10},  // (10 x 25) >> 8 = 0
      {0, 256, 255, 255},
      {-5, -20, 128, -13},
      {0, 2100000000, 255, 2091796875},  // the product passes 32 bits
      {2100000000, 0, 255, 8203125},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(morphStep(c.current, c.target, c.weight), c.expected) << c.current << " -> " << c.target;
  }
}

TEST(MorphRender, TwisterMapSelectsTargets) {
  const std::pair<float, int> cases[] = {{0.0f, 1}, {0.25f, 1}, {0.2500001f, 2}, {0.5f, 2},
                                         {0.51f, 3}, {0.75f, 3}, {0.76f, 4}, {1.0f, 4}};
  for (const auto& [value, target] : cases) EXPECT_EQ(selectTarget(value), target) << value;
}

// Shading darkens only: a negative shade gives factor 0 where the unclamped
// arithmetic would turn a byte 200 into 240.
TEST(MorphRender, ShadeFactorAndShadedBytes) {
  struct Case {
    int32_t shade, strength, factor, byte, shaded;
  } cases[] = {
      {255, 255, 254, 255, 253},  // full shade and strength: 255 becomes 253
      {0, 255, 0, 200, 0},        // shade 0 at full strength is black
      {-10, 191, 56, 200, 43},
      {-20, 255, 0, 200, 0},      // would wrap to 240 without the clamp
      {255, 1, 254, 200, 198},
      {128, 100, 205, 255, 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shade) + " x " + std::to_string(c.strength));
    EXPECT_EQ(shadeFactor(c.shade, c.strength), c.factor);
    EXPECT_EQ(shadeByte(uint8_t(c.byte), shadeFactor(c.shade, c.strength)), c.shaded);
  }
}

// The clamp reached through a frame: morphing toward a target whose shades are
// negative makes the current map's shades negative, and the render then
// shades every colour byte to 0 instead of wrapping it.
TEST(MorphRender, NegativeShadesFromAMorphShadeToBlack) {
  constexpr int W = 16, H = 8;
  EffectInstance inst(W, H, kBits32, 1, kMorphMapBuilders);
  ASSERT_TRUE(inst.ok());
  inst.set(kMapBlend, 0.5f);
  inst.set(kShadeAmount, 1.0f);
  inst.set(kAlphaShade, 0.0f);
  TwoEyeFrame in(W, H, 4, 200), out(W, H, 4);
  inst.frame(in, out);  // the maps are built, the morph toward the target begins
  MapEntry* target = inst.state().map(inst.state().selectedTarget);
  for (int64_t i = 0; i < int64_t{W} * H; ++i) target[i].shade1 = target[i].shade2 = -30000;
  inst.frame(in, out);
  for (const MapEntry& e : mapOf(inst.state(), kCurrentMap)) ASSERT_TRUE(e.shade1 < 0 && e.shade2 < 0);
  for (const testsupport::GuardedImage* eye : {&out.eye1, &out.eye2}) {
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = eye->pixel(x, y);
        ASSERT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 0, 200})) << x << "," << y;
      }
    }
  }
}

// The lookups walk wrap table i, 4W' (4H') cells with entry
// k = floor(k (i + 1) / 4) mod W', shifted by the truncated offset and
// corrected once: table 0 reads k / 4, table 3 k mod W', table 31 8k mod W'.
TEST(MorphRender, LookupsWalkTheWrapTables) {
  for (int32_t period : {1, 2, 3, 5, 7, 8, 9, 10, 31, 1024, 1025, 4096}) {
    std::vector<int32_t> lookup(std::size_t(4) * std::size_t(period));
    for (int32_t index = 0; index < 32; ++index) {
      for (double offset : {0.0, 0.75, 1.5, double(period) - 0.5, double(period), double(period) + 0.25}) {
        SCOPED_TRACE("period " + std::to_string(period) + " table " + std::to_string(index) + " offset " +
                     std::to_string(offset));
        fillLookup(lookup.data(), index, period, offset);
        const int64_t shift = int64_t(offset);
        for (int64_t k = 0; k < 4 * int64_t(period); ++k) {
          int64_t c = k * (index + 1) / 4 % period + shift;
          if (c >= period) c -= period;
          ASSERT_EQ(lookup[std::size_t(k)], c) << k;
        }
      }
    }
  }
  std::vector<int32_t> lookup(40);
  fillLookup(lookup.data(), 31, 10, 0.0);  // W' = 10: column table 31 entry k is 8k mod 10
  for (int k = 0; k < 40; ++k) EXPECT_EQ(lookup[std::size_t(k)], 8 * k % 10) << k;
}

// Creation writes the maps the first frame reads, the current map and the
// target "Twister Map" selects, as the builders make them from the
// creation's centres; a frame writes a target it morphs toward; a target
// selected while the morph has stopped, or never selected, is not written.
TEST(MorphRender, MapsAreWrittenAtCreationOrWhenAFrameFirstReadsThem) {
  for (const auto& [width, height] : {std::pair{40, 22}, std::pair{4101, 13}}) {
    for (const char* builders : {"morph", "wormhole"}) {
      SCOPED_TRACE(std::string(builders) + " " + std::to_string(width) + "x" + std::to_string(height));
      EffectInstance inst(width, height, kBits32, 1, buildersNamed(builders));
      ASSERT_TRUE(inst.ok());
      const MapGrid& grid = inst.state().grid;
      const std::size_t n = std::size_t(entryCount(grid));
      const auto written = [&](int m) {
        const MapEntry* map = inst.state().map(m);
        return std::any_of(map, map + n, [](const MapEntry& e) { return e.x1 != 0 || e.x2 != 0 || e.y != 0; });
      };
      const MapInputs created{width, height, inst.param(kCtrXLeftEye), inst.param(kCtrXRightEye)};
      for (int m : {kCurrentMap, 3}) {  // the default "Twister Map" 0.51 selects target 3
        std::vector<MapEntry> built(n);
        buildMap(buildersNamed(builders), grid.quarter, built.data(), m, created, kAllFields);
        EXPECT_EQ(std::memcmp(inst.state().map(m), built.data(), n * sizeof(MapEntry)), 0) << "map " << m;
        EXPECT_TRUE(written(m)) << m;
      }
      EXPECT_FALSE(inst.state().currentPending);
      for (int m : {1, 2, 4}) EXPECT_FALSE(written(m)) << m;
      TwoEyeFrame in(width, height, 4), out(width, height, 4);
      inst.set(kTwisterMap, 0.3f);  // target 2, morphing
      inst.frame(in, out);
      EXPECT_TRUE(written(2));
      inst.set(kMapBlend, 1.0f);
      inst.set(kTwisterMap, 0.1f);  // target 1 at full progress at once: no morph
      inst.frame(in, out);
      for (int m : {1, 4}) EXPECT_FALSE(written(m)) << m;
      EXPECT_EQ(inst.state().pendingTargetFields(1), unsigned(kAllFields));
    }
  }
}

// "Transpose" 0.5, no phase speed and no offset on a new instance: the
// lookups are the wrap table "Scale X" ("Scale Y") selects, 1 giving table 0
// (entry k = floor(k / 4) mod W') and 0 table 31 (8k mod W').
TEST(MorphRender, WithoutScrollOrOffsetTheLookupsAreTheSelectedWrapTable) {
  struct Case {
    int32_t width, height;
    float scale;
    int64_t multiplier;  // the lookup of cell k is floor(k x multiplier / 4) mod W'
  } cases[] = {{130, 70, 1.0f, 1}, {10, 3, 0.0f, 32}, {43, 4097, 0.0f, 32}, {4101, 21, 1.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " + std::to_string(c.scale));
    EffectInstance inst(c.width, c.height, kBits32, 1, kMorphMapBuilders);
    ASSERT_TRUE(inst.ok());
    for (uint32_t p : {kScaleX, kScaleY}) inst.set(p, c.scale);
    for (uint32_t p : {kTransposeX, kTransposeY}) inst.set(p, 0.5f);
    for (uint32_t p : {kOffsetX, kOffsetY, kCosXSinX, kSinYSinY}) inst.set(p, 0.0f);
    TwoEyeFrame in(c.width, c.height, 4), out(c.width, c.height, 4);
    inst.frame(in, out);
    const MorphState& s = inst.state();
    for (int64_t k = 0; k < 4 * int64_t(s.grid.columns); ++k) {
      ASSERT_EQ(s.columnLookup[k], k * c.multiplier / 4 % s.grid.columns) << k;
    }
    for (int64_t k = 0; k < 4 * int64_t(s.grid.rows); ++k) {
      ASSERT_EQ(s.rowLookup[k], k * c.multiplier / 4 % s.grid.rows) << k;
    }
  }
  // A map position of 100 pixels (x1 = 102000) samples column 99 through table 0.
  EffectInstance inst(130, 70, kBits32, 1, kMorphMapBuilders);
  ASSERT_TRUE(inst.ok());
  for (uint32_t p : {kScaleX, kScaleY}) inst.set(p, 1.0f);
  for (uint32_t p : {kTransposeX, kTransposeY}) inst.set(p, 0.5f);
  for (uint32_t p : {kOffsetX, kOffsetY, kCosXSinX, kSinYSinY}) inst.set(p, 0.0f);
  TwoEyeFrame in(130, 70, 4), out(130, 70, 4);
  inst.frame(in, out);
  EXPECT_EQ(inst.state().columnLookup[102000 >> 8], 99);
}

// On a picture of one colour every remapped pixel is that colour shaded by
// its entry: "Shade Amount" 0 copies it whole, alpha included, whatever
// "Alpha Shade" says; shading reaches alpha only when both are above 0.
TEST(MorphRender, AlphaIsShadedOnlyWhenBothStrengthsAreAboveZero) {
  struct Case {
    float shadeAmount, alphaShade;
    bool colourShaded, alphaShaded;
  } cases[] = {{0.0f, 0.0f, false, false}, {0.0f, 1.0f, false, false},
               {1.0f, 0.0f, true, false},  {1.0f, 1.0f, true, true}};
  const uint8_t pixel[4] = {200, 150, 100, 250};
  for (const auto& [width, height] : {std::pair{31, 17}, std::pair{4097, 9}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " shade " +
                   std::to_string(c.shadeAmount) + " alpha " + std::to_string(c.alphaShade));
      EffectInstance inst(width, height, kBits32, 1, kMorphMapBuilders);
      ASSERT_TRUE(inst.ok());
      inst.set(kShadeAmount, c.shadeAmount);
      inst.set(kAlphaShade, c.alphaShade);
      TwoEyeFrame in(width, height, 4), out(width, height, 4);
      for (auto* image : {&in.eye1, &in.eye2}) {
        for (std::size_t i = 0; i < image->size(); ++i) image->data()[i] = pixel[i % 4];
      }
      inst.frame(in, out);
      bool colourChanged = false, alphaChanged = false;
      for (const uint8_t* work : {inst.state().workEye1.get(), inst.state().workEye2.get()}) {
        for (int64_t i = 0; i < int64_t(width) * height * 4; ++i) {
          ASSERT_LE(work[i], pixel[i % 4]) << i;  // shading only ever darkens
          (i % 4 == 3 ? alphaChanged : colourChanged) |= work[i] != pixel[i % 4];
        }
      }
      EXPECT_EQ(colourChanged, c.colourShaded);
      EXPECT_EQ(alphaChanged, c.alphaShaded);
    }
  }
}

// Set-up stops cleanly, and teardown copes, when the set-up could not finish.
TEST(MorphRender, SetupRefusesPositionsBeyondThirtyTwoBitsAndTearsDown) {
  // 1020 x W / 4 does not fit a 32-bit position from W = 8421505 on.
  EffectInstance tooWide(9000000, 4, kBits24, 1, kMorphMapBuilders);
  EXPECT_FALSE(tooWide.ok());

  shell::PlugObj half{};
  half.frameWidth = 8;
  half.frameHeight = 8;
  half.bitDepth = kBits32;
  ASSERT_EQ(setupBeforeSlots(half), 0);
  kMorph1.hooks.teardown(half);
  EXPECT_EQ(half.effect, nullptr);
  kMorph1.hooks.teardown(half);
}

}  // namespace
