// The identity of every deliverable, pinned against the published values.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "effects/bubbles/identity.h"
#include "effects/echoloop/identity.h"
#include "effects/filmtiles/identity.h"
#include "effects/lumakey/identity.h"
#include "effects/morph/identity.h"
#include "effects/painterly/identity.h"
#include "effects/shake/identity.h"
#include "effects/sinewarp/identity.h"
#include "effects/timescratch/identity.h"
#include "effects/wormhole/identity.h"

namespace {

using shell::EyeSwapTest;

// One row per deliverable: its identity record and the values it must carry. caps24 is the answer
// expected at capability index 1, the only index whose answer comes from the row, and aboutPrefix
// is matched only at the start of the about text.
struct ExpectedIdentity {
  const shell::Identity* record;
  const char* id;
  const char* name;
  uint32_t minor;
  uint32_t parameters;
  uint32_t caps24;
  uint32_t parameterType;
  EyeSwapTest switchOut;
  const char* aboutPrefix;
};

// Thirteen deliverables. The values are pinned exactly as written, including Brushes1's about
// prefix with no space before the dash and Jitter1's parameter type of 0xFFFFFFFF.
const ExpectedIdentity kExpected[] = {
    {&morph::kMorph1Identity, "WupA", "Qov3DMorph1", 873, 19, 1, 10, EyeSwapTest::AboveHalf, "Qov3DMorph1 - Version 3.x - "},
    {&wormhole::kWormhole1Identity, "WupB", "Qov3DWormhole1", 929, 19, 1, 10, EyeSwapTest::AboveHalf, "Qov3DWormhole1 - Version 3.x - "},
    {&sinewarp::kRipple2Identity, "WupE", "Qov3DRipple2", 981, 21, 1, 10, EyeSwapTest::BelowHalf, "Qov3DRipple2 - Version 3.x - "},
    {&sinewarp::kRipple3Identity, "WupC", "Qov3DRipple3", 979, 21, 1, 10, EyeSwapTest::BelowHalf, "Qov3DRipple3 - Version 3.x - "},
    {&painterly::kBrushes1Identity, "wupb", "Qov3DBrushes1", 951, 31, 0, 10, EyeSwapTest::AboveHalf, "Qov3DBrushes1- Version 3.x - "},
    {&sinewarp::kRipple1Identity, "WupD", "Qov3DRipple1", 982, 21, 1, 10, EyeSwapTest::BelowHalf, "Qov3DRipple1 - Version 3.x - "},
    {&timescratch::kScratch2Identity, "wup9", "Qov3DScratch2", 985, 17, 1, 10, EyeSwapTest::AboveHalf, "Qov3DScratch2 - Version 3.x - "},
    {&timescratch::kScratch1Identity, "wupa", "Qov3DScratch1", 995, 13, 1, 10, EyeSwapTest::AboveHalf, "Qov3DScratch1 - Version 3.x - "},
    {&bubbles::kBubbles1Identity, "wv01", "Qov3DBubbles1", 921, 21, 1, 10, EyeSwapTest::BelowHalf, "Qov3DBubbles1 - Version 3.x - "},
    {&echoloop::kEchoLoop1Identity, "Wup6", "Qov3DEchoLoop1", 940, 21, 0, 10, EyeSwapTest::AboveHalf, "Qov3DEchoLoop1 - Version 3.x - "},
    {&filmtiles::kSprocket1Identity, "wup7", "Qov3DSprocket1", 979, 18, 0, 10, EyeSwapTest::AboveHalf, "Qov3DSprocket1 - Version 3.x - "},
    {&shake::kJitter1Identity, "wup5", "Qov3DJitter1", 952, 19, 1, 0xFFFFFFFFu, EyeSwapTest::AboveHalf, "Qov3DJitter1 - Version 3.x - "},
    {&lumakey::kGlowPull1Identity, "wup1", "Qov3DGlowPull1", 934, 12, 1, 10, EyeSwapTest::AboveHalf, "Qov3DGlowPull1 - Version 3.x - "},
};

// Capabilities 0 to 21 must answer from the common table except index 1, which answers the row's
// caps24; index 22 and 0xFFFFFFFF must both answer 0.
TEST(Identity, EveryDeliverableCarriesItsPublishedValues) {
  for (const ExpectedIdentity& e : kExpected) {
    SCOPED_TRACE(e.name);
    const shell::Identity& id = *e.record;
    // Builds the string from exactly four bytes, so the check does not depend on uniqueId having a
    // terminator.
    EXPECT_EQ(std::string(id.uniqueId.data(), 4), e.id);
    EXPECT_EQ(id.name, e.name);
    EXPECT_EQ(id.minorVersion, e.minor);
    EXPECT_EQ(id.parameterCount, e.parameters);
    EXPECT_EQ(id.parameterType, e.parameterType);
    EXPECT_EQ(id.switchEyesOut, e.switchOut);
    // Starts-with test; the next line then demands text after the prefix.
    EXPECT_EQ(std::string(id.about).rfind(e.aboutPrefix, 0), 0u) << id.about;
    EXPECT_GT(std::strlen(id.about), std::strlen(e.aboutPrefix)) << "rights line missing";
    for (uint32_t index = 0; index < 22; ++index) {
      const uint32_t expected = index == 1 ? e.caps24 : shell::kCommonCapabilities[index];
      EXPECT_EQ(shell::capabilityAnswer(id, index), expected) << "capability " << index;
    }
    EXPECT_EQ(shell::capabilityAnswer(id, 22), 0u);
    EXPECT_EQ(shell::capabilityAnswer(id, 0xFFFFFFFFu), 0u);
  }
}

// The 22-entry table shared by every deliverable; its own index-1 entry is 1, but capabilityAnswer
// gives each deliverable's caps24 at that index instead.
TEST(Identity, CommonCapabilityTable) {
  const std::array<uint32_t, 22> expected = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1,
                                             1, 0, 0, 0, 3, 1, 2, 65535, 65535, 65535, 65535};
  EXPECT_EQ(shell::kCommonCapabilities, expected);
}

// Ten descriptions must match exactly. Sprocket1, Jitter1 and Bubbles1 are checked only for
// fragments, so the rest of their text is free to vary.
TEST(Identity, DescriptionsFixedByTheirEffects) {
  const struct {
    const shell::Identity* record;
    const char* text;
  } fixed[] = {
      {&morph::kMorph1Identity, "Semi-fixed displacement map morphing whole input (Note: not a general fisheye lens)"},
      {&wormhole::kWormhole1Identity, "The ultimate kaleido-hypno, wormhole experience"},
      {&sinewarp::kRipple1Identity, "Input waved with ripple-algorithm - variation 3"},
      {&sinewarp::kRipple2Identity, "Input waved with ripple-algorithm - variation 3"},
      {&sinewarp::kRipple3Identity, "Input waved with ripple-algorithm - variation 3"},
      {&painterly::kBrushes1Identity, "Painterly style processing of input - different version 2"},
      {&timescratch::kScratch1Identity,
       "Scratch the video input in time with a history buffer, with some added optional experimental twists - variation 2"},
      {&timescratch::kScratch2Identity,
       "Scratch the video input in time with a history buffer, with some added optional experimental twists - variation 2"},
      {&echoloop::kEchoLoop1Identity, "Input feedback effect, makes video vibrate/stream"},
      {&lumakey::kGlowPull1Identity, "Anaglyph effect: stereo-3D displacement derrived from brightness of input data"},
  };
  for (const auto& f : fixed) EXPECT_STREQ(f.record->description, f.text) << f.record->name;

  // Sprocket1's text must start with "Advanced " and contain the later fragment somewhere after
  // it.
  const std::string sprocket = filmtiles::kSprocket1Identity.description;
  EXPECT_EQ(sprocket.rfind("Advanced ", 0), 0u);
  EXPECT_NE(sprocket.find(" effect (delayed input) with per frame zoom/stretch/offset++, does not add 3D but works "
                          "for 3D In=>Out."),
            std::string::npos);
  const std::string jitter = shake::kJitter1Identity.description;
  EXPECT_NE(jitter.find(": Scales and rotates image, making sure what is seen always is within the input and no "
                        "edges are visible. This plugin is for 3D processing."),
            std::string::npos);
  EXPECT_NE(std::string(bubbles::kBubbles1Identity.description).find("now also with 3D processing"),
            std::string::npos);
}

// The stereo rows that close every table, per family of deliverables.
TEST(Identity, StereoRowsCloseEveryTable) {
  struct Row {
    const char* name;
    float value;
  };
  // Checks that the table has exactly the listed rows, with matching names and defaults. Defaults
  // are compared as bit patterns, so 0.0f and -0.0f, or values off by one unit in the last place,
  // count as different.
  const auto check = [](const auto& table, std::initializer_list<Row> rows) {
    ASSERT_EQ(table.size(), rows.size());
    std::size_t i = 0;
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      EXPECT_STREQ(table[i].name, r.name);
      EXPECT_EQ(std::bit_cast<uint32_t>(table[i].defaultValue), std::bit_cast<uint32_t>(r.value));
      // Names are zero-padded to all 16 bytes.
      for (std::size_t k = std::strlen(r.name); k < 16; ++k) EXPECT_EQ(table[i].name[k], '\0');
      ++i;
    }
  };
  // An empty effect table, so the result holds only the stereo rows.
  constexpr std::array<shell::ParamDef, 0> none{};
  // Morph's rows open with "FX Amount" at 1, giving seven rows. Ripple differs only in its 0.03f
  // output type, while Brushes and Scratch have no FX Amount row and so have six.
  check(shell::closeWithStereoRows<morph::kMorphStereoDefaults>(none),
        {{"FX Amount", 1}, {"3D Input Type", 0}, {"3D Output Type", 0}, {"CtrX Left Eye", 0.15f},
         {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0}, {"Switch Eyes Out", 0}});
  check(shell::closeWithStereoRows<sinewarp::kRippleStereoDefaults>(none),
        {{"FX Amount", 1}, {"3D Input Type", 0}, {"3D Output Type", 0.03f}, {"CtrX Left Eye", 0.15f},
         {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0}, {"Switch Eyes Out", 0}});
  check(shell::closeWithStereoRows<painterly::kBrushesStereoDefaults>(none),
        {{"3D Input Type", 0}, {"3D Output Type", 0}, {"CtrX Left Eye", 0}, {"CtrX Right Eye", 1},
         {"Switch Eyes In", 0}, {"Switch Eyes Out", 0}});
  check(shell::closeWithStereoRows<timescratch::kScratchStereoDefaults>(none),
        {{"3D Input Type", 0}, {"3D Output Type", 0.03f}, {"CtrX Left Eye", 0.3f}, {"CtrX Right Eye", 0.7f},
         {"Switch Eyes In", 0}, {"Switch Eyes Out", 0}});
  // Bubbles and EchoLoop are checked through their defaults' fields, not through a built table.
  for (const shell::StereoDefaults* d : {&bubbles::kBubblesStereoDefaults, &echoloop::kEchoLoopStereoDefaults}) {
    EXPECT_FALSE(d->hasFxAmount);
    EXPECT_EQ(d->outputType, 0.0f);
    EXPECT_EQ(d->ctrXLeftEye, 0.15f);
    EXPECT_EQ(d->ctrXRightEye, 0.85f);
  }
  for (const shell::StereoDefaults* d : {&filmtiles::kSprocketStereoDefaults, &shake::kJitterStereoDefaults,
                                         &lumakey::kGlowPullStereoDefaults}) {
    EXPECT_FALSE(d->hasFxAmount);
    EXPECT_EQ(d->outputType, 0.0f);
    EXPECT_EQ(d->ctrXLeftEye, 0.3f);
    EXPECT_EQ(d->ctrXRightEye, 0.7f);
  }
  // Effect rows come first, unchanged.
  constexpr auto withRows =
      shell::closeWithStereoRows<painterly::kBrushesStereoDefaults>(std::array<shell::ParamDef, 1>{{{0.91f, "Dot Scale"}}});
  EXPECT_STREQ(withRows[0].name, "Dot Scale");
  EXPECT_STREQ(withRows[1].name, "3D Input Type");
}

}  // namespace
