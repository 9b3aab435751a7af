// Qov3DMorph1 and Qov3DWormhole1 through dlopen, as a host sees them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "effects/morph/map.h"
#include "effects/morph/maps.h"
#include "effects/wormhole/maps.h"
#include "tests/host/plugin_host.h"

#include "tests/support/frames.h"
#include "tests/support/identity.h"

namespace {

using morph::MapEntry;
using morph::MapInputs;
using testhost::Plugin;
using testsupport::GuardedImage;

// One row per plugin library: its file under QOV_PLUGIN_DIR, the identity a host should read from
// it, and the two map builders the tests call to predict where each output pixel comes from.
struct DeliverableCase {
  const char* file;
  const char* name;
  const char* id;
  uint32_t minorVersion;
  const char* description;
  // Called with pixel coordinates when the frame is not in quarter mode; entry4K below is called
  // with quarter-grid coordinates instead.
  MapEntry (*entry)(int, const MapInputs&, int32_t, int32_t);
  MapEntry (*entry4K)(int, const MapInputs&, int32_t, int32_t);
};

// Every test below loops over both rows, so each check runs once per library.
const DeliverableCase kDeliverables[] = {
    {"/Qov3DMorph1.so", "Qov3DMorph1", "WupA", 873,
     "Semi-fixed displacement map morphing whole input (Note: not a general fisheye lens)",
     morph::kMorphMapBuilders.entry, morph::kMorphMapBuilders.entry4K},
    {"/Qov3DWormhole1.so", "Qov3DWormhole1", "WupB", 929, "The ultimate kaleido-hypno, wormhole experience",
     wormhole::kWormholeMapBuilders.entry, wormhole::kWormholeMapBuilders.entry4K},
};

// The file member begins with a slash, so it is appended directly to the directory.
std::string path(const DeliverableCase& d) { return std::string(QOV_PLUGIN_DIR) + d.file; }

constexpr uint32_t kBits24 = shell::kBitDepth24, kBits32 = shell::kBitDepth32;
// Every depth other than kBits32 is treated as 3 bytes per pixel.
int bppOf(uint32_t bitDepth) { return bitDepth == kBits32 ? 4 : 3; }

TEST(MorphPlugins, IdentityParametersAndDefaults) {
  // The same expected parameter names and defaults are checked for both libraries.
  const std::vector<testsupport::ParameterRow> rows = {
      {"Map Blend", 0.2f},     {"Twister Map", 0.51f},   {"Scale X", 0.5f},         {"Scale Y", 0.854f},
      {"Offset X", 0.5f},      {"Offset Y", 0.5f},       {"CosX SinX", 0.0f},       {"SinY SinY", 0.0f},
      {"Transpose X", 0.55f},  {"Transpose Y", 0.55f},   {"Shade Amount", 0.75f},   {"Alpha Shade", 0.0f},
      {"FX Amount", 1.0f},     {"3D Input Type", 0.0f},  {"3D Output Type", 0.0f},  {"CtrX Left Eye", 0.15f},
      {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0.0f}, {"Switch Eyes Out", 0.0f},
  };
  for (const DeliverableCase& d : kDeliverables) {
    SCOPED_TRACE(d.name);
    testsupport::expectIdentity(
        Plugin(path(d)),
        {.name = d.name,
         .uniqueId = d.id,
         .minorVersion = d.minorVersion,
         .description = d.description,
         .aboutStart = std::string(d.name) + " - Version 3.x - ",
         .rows = rows,
         .capabilities = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}});
  }
}

// Each pixel holds its own index in its three colour bytes.
void fillIndices(GuardedImage& image) {
  // The count is widened to 64 bits before multiplying. Indices above 2^24 - 1 wrap in the three
  // bytes, which is why predictions are compared masked to 24 bits.
  const int64_t n = int64_t(image.width()) * image.height();
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* p = image.data() + i * image.bytesPerPixel();
    p[0] = uint8_t(i);
    p[1] = uint8_t(i >> 8);
    p[2] = uint8_t(i >> 16);
    // Alpha varies by pixel, so a copied alpha can be told apart from a sampled one. For example,
    // i = 300 stores 44, 1, 0 and alpha 255 - 9 = 246.
    if (image.bytesPerPixel() == 4) p[3] = uint8_t(255 - (i % 97));
  }
}

// p[2] is widened before its 16-bit shift; this reverses fillIndices for the low 24 bits.
int64_t indexAt(const uint8_t* p) { return p[0] | (p[1] << 8) | (int64_t(p[2]) << 16); }

// Parameters under which every output pixel is a plain copy of one source
// pixel: no shading, no morph, no scroll, no offset, one source pixel per
// map pixel.
void setPlainCopy(const Plugin& plugin, void* instance) {
  // In referenceFrame these values give a blend step k of 0, so the map stays as built. Shade 0
  // makes shadePixel a plain copy, and FX 1 gives a = 255, so output equals the work buffer.
  // Transpose 0.5 gives zero scroll, and zero CosX/SinY keeps the phase, and so the sine terms, at
  // 0. Scale 1 gives index 0, so lookup cell k reads floor(k / 4).
  const std::map<std::string, float> values = {
      {"Map Blend", 0.0f},    {"Shade Amount", 0.0f}, {"FX Amount", 1.0f}, {"Scale X", 1.0f},
      {"Scale Y", 1.0f},      {"Transpose X", 0.5f},  {"Transpose Y", 0.5f}, {"Offset X", 0.0f},
      {"Offset Y", 0.0f},     {"CosX SinX", 0.0f},    {"SinY SinY", 0.0f}};
  for (const auto& [name, value] : values) {
    const int index = plugin.parameterIndex(name);
    ASSERT_GE(index, 0) << name;
    ASSERT_EQ(plugin.setParameter(instance, uint32_t(index), value), 0u) << name;
  }
}

// The source pixel of output pixel (r, c) under setPlainCopy: the current
// map as creation built it, turned by 180 degrees, read through lookups that
// are wrap table 0 (cell k gives floor(k / 4) mod W).
int64_t predictedSource(const DeliverableCase& d, int32_t W, int32_t H, int eye, int32_t r, int32_t c) {
  // 0.15 and 0.85 are the default eye centres, which setPlainCopy leaves unchanged.
  const MapInputs defaults{W, H, 0.15f, 0.85f};
  if (!morph::quarterMode(W, H)) {
    // Under orientation 1, output pixel i reads map entry W*H - 1 - i. For 37x23, pixel (0, 0)
    // reads map row 22, column 36.
    const int64_t mirrored = int64_t(W) * H - 1 - (int64_t(r) * W + c);
    const MapEntry e = d.entry(morph::kCurrentMap, defaults, int32_t(mirrored / W), int32_t(mirrored % W));
    // Eye 1 takes its column from x1 and eye 2 from x2; both share y.
    const int32_t x = eye == 1 ? e.x1 : e.x2;
    // Dropping the low 8 bits gives the lookup cell; wrap table 0 then maps cell k to floor(k / 4)
    // mod the side.
    return int64_t((e.y >> 8) / 4 % H) * W + (x >> 8) / 4 % W;
  }
  const int32_t columns = W / 4, rows = H / 4;
  // A side under 4 pixels leaves the grid empty, and the eye passes through unchanged (for example
  // 5000x2, where rows is 0).
  if (columns == 0 || rows == 0) return int64_t(r) * W + c;
  // Each 4x4 pixel block shares one grid entry. Pixels in a trailing partial block reuse the last
  // cell: at width 4097, c = 4096 gives 1024, clamped to 1023.
  const int64_t g = int64_t(std::min(r >> 2, rows - 1)) * columns + std::min(c >> 2, columns - 1);
  const int64_t mirrored = int64_t(columns) * rows - 1 - g;
  const MapEntry e = d.entry4K(morph::kCurrentMap, defaults, int32_t(mirrored / columns), int32_t(mirrored % columns));
  const int32_t x = eye == 1 ? e.x1 : e.x2;
  // Cells are clamped into the 4 * grid-size lookup range before wrapping.
  const int32_t rowCell = std::clamp(e.y >> 8, 0, 4 * rows - 1), columnCell = std::clamp(x >> 8, 0, 4 * columns - 1);
  // The grid row is scaled back to pixels, and the pixel's offset inside its block is added and
  // kept within the frame.
  const int64_t sourceRow = std::min(4 * (rowCell / 4 % rows) + (r & 3), H - 1);
  const int64_t sourceColumn = std::min(4 * (columnCell / 4 % columns) + (c & 3), W - 1);
  return sourceRow * W + sourceColumn;
}

void expectPredictedPixels(const DeliverableCase& d, int32_t W, int32_t H, uint32_t bitDepth, int eye,
                           const GuardedImage& source, const GuardedImage& output) {
  const int bpp = bppOf(bitDepth);
  const int64_t n = int64_t(W) * H;
  int64_t wrong = 0;
  // Reporting stops after five mismatches so one bad map does not flood the log.
  for (int64_t i = 0; i < n && wrong < 5; ++i) {
    const int32_t r = int32_t(i / W), c = int32_t(i % W);
    const uint8_t* out = output.data() + i * bpp;
    const int64_t expected = predictedSource(d, W, H, eye, r, c);
    // A prediction outside the frame fails the test at once, before any pixel bytes are compared.
    ASSERT_GE(expected, 0);
    ASSERT_LT(expected, n);
    const bool ok = indexAt(out) == (expected & 0xFFFFFF) &&
                    (bpp == 3 || out[3] == source.data()[i * bpp + 3]);  // alpha stays the unprocessed eye's
    if (!ok) {
      ++wrong;
      ADD_FAILURE() << "pixel (" << r << ", " << c << ") holds source " << indexAt(out) << ", expected " << expected;
    }
  }
}

// inPlace picks processFrame, which writes back into the input, over processFrameCopy, which
// writes a separate output.
struct CopyCase {
  int32_t width, height;
  uint32_t bitDepth;
  int eye;
  bool inPlace;
};

void runPlainCopy(const DeliverableCase& d, const CopyCase& c, int frames) {
  SCOPED_TRACE(std::string(d.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " bpp " +
               std::to_string(bppOf(c.bitDepth)) + " eye " + std::to_string(c.eye) +
               (c.inPlace ? " processFrame" : " processFrameCopy"));
  Plugin plugin(path(d));
  // The last argument is the orientation; 1 is the one predictedSource mirrors for.
  void* instance = plugin.instantiate(uint32_t(c.width), uint32_t(c.height), c.bitDepth, 1);
  ASSERT_NE(instance, nullptr);
  setPlainCopy(plugin, instance);
  // With Frames output the host sees eye 1; swapping the output eyes shows eye 2.
  ASSERT_EQ(plugin.setParameter(instance, uint32_t(plugin.parameterIndex("Switch Eyes Out")), c.eye == 2 ? 0.6f : 0.0f),
            0u);
  const int bpp = bppOf(c.bitDepth);
  GuardedImage source(c.width, c.height, bpp), frame(c.width, c.height, bpp), output(c.width, c.height, bpp);
  fillIndices(source);
  // The frame is refilled from source before every call. Running several frames checks that the
  // result stays put from one frame to the next under the plain-copy parameters.
  for (int f = 0; f < frames; ++f) {
    if (c.inPlace) {
      std::memcpy(frame.data(), source.data(), source.size());
      ASSERT_EQ(plugin.processFrame(instance, frame.data()), 0u);
    } else {
      std::memcpy(frame.data(), source.data(), source.size());
      ASSERT_EQ(plugin.processFrameCopy(instance, {frame.data()}, output.data()), 0u);
      // The copy path must leave its input bytes untouched.
      ASSERT_EQ(frame.bytes(), source.bytes());
    }
  }
  expectPredictedPixels(d, c.width, c.height, c.bitDepth, c.eye, source, c.inPlace ? frame : output);
  EXPECT_TRUE(frame.guardsIntact() && output.guardsIntact());
  EXPECT_EQ(plugin.deInstantiate(instance), 0u);
}

TEST(MorphPlugins, EveryPixelComesFromTheSourcePixelTheMapPredicts) {
  // The cases cover odd sizes, a single pixel, both depths, both eyes and both processing calls.
  const CopyCase cases[] = {
      {37, 23, kBits32, 1, true}, {37, 23, kBits24, 2, false}, {64, 9, kBits24, 1, false},
      {1, 1, kBits32, 2, true},   {5, 77, kBits32, 2, true},   {130, 2, kBits24, 1, true},
  };
  for (const DeliverableCase& d : kDeliverables) {
    for (const CopyCase& c : cases) runPlainCopy(d, c, 3);
  }
}

// Frames larger than 4096 on a side, drawn from the quarter grid; with fewer
// than 4 rows the grid is empty and the eye passes unchanged. A few rows or
// columns reach the grid as a huge frame does, with sides that are not
// multiples of 4 in both directions.
TEST(MorphPlugins, QuarterGridFramesComeFromPredictedSourcePixels) {
  // Each case has a side above 4096. 4097x5 gives one grid row, 5000x2 gives none, and 21x4103
  // gives 5 grid columns by 1025 grid rows.
  const CopyCase cases[] = {
      {4097, 5, kBits32, 1, true},   {5000, 2, kBits24, 2, true},   {5003, 14, kBits24, 2, false},
      {4099, 23, kBits32, 1, true},  {21, 4103, kBits32, 2, false},
  };
  for (const DeliverableCase& d : kDeliverables) {
    for (const CopyCase& c : cases) runPlainCopy(d, c, 2);
  }
}

// Several frames of changing parameters; returns everything the host saw.
std::vector<uint8_t> runFrames(const Plugin& plugin, int32_t W, int32_t H, uint32_t bitDepth, uint32_t orientation,
                               const std::vector<std::map<std::string, float>>& changes, uint32_t seed) {
  // EXPECT is used here instead of ASSERT so the helper can still return an empty result for the
  // caller to compare.
  void* instance = plugin.instantiate(uint32_t(W), uint32_t(H), bitDepth, orientation);
  EXPECT_NE(instance, nullptr);
  if (instance == nullptr) return {};
  const int bpp = bppOf(bitDepth);
  // A fixed seed gives two runs the same input bytes; each frame byte is the top 8 bits of a
  // 32-bit draw.
  std::mt19937 random(seed);
  GuardedImage frame(W, H, bpp);
  std::vector<uint8_t> seen;
  for (const auto& change : changes) {
    for (const auto& [name, value] : change) {
      // Each map of changes is applied before its frame. Settings and accumulated state such as
      // scroll carry into the later frames.
      EXPECT_EQ(plugin.setParameter(instance, uint32_t(plugin.parameterIndex(name)), value), 0u) << name;
    }
    for (std::size_t i = 0; i < frame.size(); ++i) frame.data()[i] = uint8_t(random() >> 24);
    EXPECT_EQ(plugin.processFrame(instance, frame.data()), 0u);
    const auto bytes = frame.bytes();
    // Frames are appended in order, so equal vectors mean equal output for every frame.
    seen.insert(seen.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(frame.guardsIntact());
  EXPECT_EQ(plugin.deInstantiate(instance), 0u);
  return seen;
}

// Origin bottom left draws map entry i at pixel i, every other orientation
// entry W x H - 1 - i: from the same input the two outputs are each other
// turned by 180 degrees.
TEST(MorphPlugins, OrientationTwoTurnsThePictureAgainstOrientationOne) {
  constexpr int32_t W = 45, H = 26;
  const std::vector<std::map<std::string, float>> frames = {{}, {{"CtrX Left Eye", 0.4f}}, {{"Twister Map", 0.3f}}};
  for (const DeliverableCase& d : kDeliverables) {
    SCOPED_TRACE(d.name);
    Plugin plugin(path(d));
    // The same seed and changes feed both orientations, so only the orientation differs between
    // the runs.
    const std::vector<uint8_t> one = runFrames(plugin, W, H, kBits24, 1, frames, 11);
    const std::vector<uint8_t> two = runFrames(plugin, W, H, kBits24, 2, frames, 11);
    ASSERT_EQ(one.size(), two.size());
    const int64_t n = int64_t(W) * H, frameBytes = n * 3;
    int64_t turnedDiffers = 0, selfSymmetric = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const uint8_t* a = one.data() + int64_t(f) * frameBytes;
      const uint8_t* b = two.data() + int64_t(f) * frameBytes;
      for (int64_t i = 0; i < n; ++i) {
        // Pixel i of orientation 1 is compared with pixel n - 1 - i of orientation 2.
        turnedDiffers += std::memcmp(a + i * 3, b + (n - 1 - i) * 3, 3) != 0;
        // Counts pixels that match their own turned position. A mostly symmetric picture would let
        // the turned comparison pass whatever the orientation did.
        selfSymmetric += std::memcmp(a + i * 3, a + (n - 1 - i) * 3, 3) == 0;
      }
    }
    EXPECT_EQ(turnedDiffers, 0);
    EXPECT_LT(selfSymmetric, int64_t(frames.size()) * n / 4);  // the picture itself is no 180-degree symmetric one
  }
}

// "3D Input Type" and "3D Output Type" at 1.0 select the last layout of their
// lists, which converts as Frames does: the frames come back processed as
// with the default 0, not refused.
TEST(MorphPlugins, LayoutTypesAtOneAreProcessedAsFrames) {
  constexpr int32_t W = 45, H = 26;
  // The 1.0 setting is made only on the first frame and persists through the rest.
  const std::vector<std::map<std::string, float>> frames = {{{"Twister Map", 0.3f}}, {{"CtrX Left Eye", 0.6f}}, {}};
  for (const DeliverableCase& d : kDeliverables) {
    Plugin plugin(path(d));
    const std::vector<uint8_t> asFrames = runFrames(plugin, W, H, kBits32, 1, frames, 4);
    for (const char* type : {"3D Input Type", "3D Output Type"}) {
      SCOPED_TRACE(std::string(d.name) + " " + type);
      std::vector<std::map<std::string, float>> atOne = frames;
      // Only this one layout parameter changes, so any difference comes from that layout.
      atOne[0][type] = 1.0f;
      EXPECT_EQ(runFrames(plugin, W, H, kBits32, 1, atOne, 4), asFrames);
    }
  }
}

// "CtrX Right Eye" places eye 1 and "CtrX Left Eye" eye 2, each alone.
TEST(MorphPlugins, EachCentreMovesItsOwnEyeOnly) {
  // Plain copy is not set here, so the full default effect runs on random input.
  constexpr int32_t W = 96, H = 54;
  struct Case {
    const char* centre;
    int changedEye;
  } cases[] = {{"CtrX Right Eye", 1}, {"CtrX Left Eye", 2}};
  for (const DeliverableCase& d : kDeliverables) {
    Plugin plugin(path(d));
    for (const Case& c : cases) {
      for (int eye : {1, 2}) {
        SCOPED_TRACE(std::string(d.name) + " " + c.centre + ", eye " + std::to_string(eye));
        // A swap value of 0.6 on "Switch Eyes Out" makes the host see eye 2.
        const float swap = eye == 2 ? 0.6f : 0.0f;
        const std::vector<std::map<std::string, float>> base = {{{"Switch Eyes Out", swap}}, {}, {}};
        std::vector<std::map<std::string, float>> moved = base;
        // The centre is moved on the first frame and again on the third, so the change reaches
        // more than one frame.
        moved[0][c.centre] = 0.3f;
        moved[2][c.centre] = 1.0f;
        const auto a = runFrames(plugin, W, H, kBits32, 1, base, 5);
        const auto b = runFrames(plugin, W, H, kBits32, 1, moved, 5);
        if (eye == c.changedEye) {
          EXPECT_NE(a, b);
        } else {
          EXPECT_EQ(a, b);
        }
      }
    }
  }
}

// The same frames give the same bytes at 1 and at 8 threads.
TEST(MorphPlugins, SameOutputAtOneAndEightThreads) {
  // The later frames change many parameters at once, including a small nonzero output type, so the
  // thread-count comparison covers shaded, blended and scrolled paths.
  const std::vector<std::map<std::string, float>> frames = {
      {},
      {{"CtrX Left Eye", 0.0f}, {"Twister Map", 0.9f}, {"Alpha Shade", 0.7f}, {"FX Amount", 0.4f}},
      {{"CtrX Right Eye", 0.2f}, {"Map Blend", 0.6f}, {"CosX SinX", 1.0f}, {"SinY SinY", 0.5f}},
      {{"Scale X", 0.0f}, {"Transpose Y", 0.1f}, {"3D Output Type", 0.03f}},
  };
  for (const DeliverableCase& d : kDeliverables) {
    Plugin plugin(path(d));
    for (uint32_t bitDepth : {kBits24, kBits32}) {
      // 4097x9 reaches the quarter grid, while 71x39 stays at full resolution.
      for (auto [W, H] : {std::pair{71, 39}, std::pair{4097, 9}}) {
        SCOPED_TRACE(std::string(d.name) + " " + std::to_string(W) + "x" + std::to_string(H));
        std::vector<uint8_t> one, eight;
        // Both runs use the same seed and changes, so any byte difference comes from the thread
        // count.
        testsupport::withThreads(1, [&] { one = runFrames(plugin, W, H, bitDepth, 1, frames, 9); });
        testsupport::withThreads(8, [&] { eight = runFrames(plugin, W, H, bitDepth, 1, frames, 9); });
        EXPECT_EQ(one, eight);
      }
    }
  }
}

}  // namespace
