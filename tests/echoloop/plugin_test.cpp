// Qov3DEchoLoop1 as a host sees it: loaded with dlopen and driven through
// plugMain alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;
using Messages = std::vector<std::pair<std::string, std::string>>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DEchoLoop1.so";

struct Row {
  const char* name;
  float value;
};
const Row kRows[] = {{"Blend", 0.15f},          {"Eye1 Scale X", 0.44f},   {"Eye1 Scale Y", 0.44f},
                     {"Eye2 Scale X", 0.44f},   {"Eye2 Scale Y", 0.44f},   {"Rotation", 0.5f},
                     {"Eye 1 Offset X", 0.5f},  {"Eye 1 Offset Y", 0.5f},  {"Eye 2 Offset X", 0.5f},
                     {"Eye 2 Offset Y", 0.5f},  {"Wobble", 0.01f},         {"Add Mul", 0.09f},
                     {"Sub Mul", 0.04f},        {"Blend Mode", 0.75f},     {"Process Alpha", 1.0f},
                     {"3D Input Type", 0.0f},   {"3D Output Type", 0.0f},  {"CtrX Left Eye", 0.15f},
                     {"CtrX Right Eye", 0.85f}, {"Switch Eyes In", 0.0f},  {"Switch Eyes Out", 0.0f}};

std::string padded(const std::string& text) {
  std::string s = text;
  s.resize(16, '\0');
  return s;
}

TEST(EchoLoopPlugin, IdentityParametersAndDefaults) {
  Plugin plugin(kPath);
  const shell::PlugInfoStruct* info = plugin.info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->uniqueId), 4), "Wup6");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->pluginName), 16), padded("Qov3DEchoLoop1"));
  EXPECT_EQ(info->apiMajorVersion, 1u);
  EXPECT_EQ(info->apiMinorVersion, 0u);
  EXPECT_EQ(info->pluginType, 0u);
  const shell::PlugExtendedInfoStruct* ext = plugin.extendedInfo();
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->pluginMajorVersion, 3u);
  EXPECT_EQ(ext->pluginMinorVersion, 940u);
  EXPECT_STREQ(ext->description, "Input feedback effect, makes video vibrate/stream");
  EXPECT_EQ(std::string(ext->about).rfind("Qov3DEchoLoop1 - Version 3.x - ", 0), 0u) << ext->about;

  ASSERT_EQ(plugin.parameterCount(), 21u);
  for (uint32_t i = 0; i < 21; ++i) {
    EXPECT_EQ(plugin.parameterName(i), padded(kRows[i].name)) << i;
    EXPECT_EQ(plugin.parameterDefault(i), kRows[i].value) << kRows[i].name;
    EXPECT_EQ(plugin.callNumber(shell::kGetParameterType, i).u32, 10u) << kRows[i].name;
  }
  // 24-bit video is not offered, yet instances for it are made.
  const uint32_t caps[22] = {0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(plugin.capability(i), caps[i]) << "capability " << i;
  EXPECT_EQ(plugin.capability(22), 0u);
  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    void* inst = plugin.instantiate(8, 4, depth);
    ASSERT_NE(inst, nullptr) << "depth " << depth;
    for (uint32_t i = 0; i < 21; ++i) EXPECT_EQ(plugin.parameter(inst, i), kRows[i].value) << kRows[i].name;
    EXPECT_EQ(plugin.deInstantiate(inst), 0u);
  }
  EXPECT_EQ(plugin.instantiate(8, 4, shell::kBitDepth16), nullptr);
  EXPECT_EQ(plugin.deInstantiate(nullptr), shell::kFailure);
}

// One instance at one frame size.
struct Session {
  Plugin plugin;
  void* inst = nullptr;
  int w, h, bpp;
  Session(int width, int height, int bytes, uint32_t orientation = 1)
      : plugin(kPath), w(width), h(height), bpp(bytes) {
    inst = plugin.instantiate(uint32_t(w), uint32_t(h), bytes == 4 ? shell::kBitDepth32 : shell::kBitDepth24,
                              orientation);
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
  std::size_t bytes() const { return std::size_t(w) * h * bpp; }
};

Frame noise(std::size_t bytes, int seed) {
  Frame f(bytes);
  for (std::size_t i = 0; i < bytes; ++i) f[i] = uint8_t((i * 2654435761u + seed * 40503u) >> 11);
  return f;
}

// At the defaults the add/sub rule pulls the black previous output toward the
// input at the add weight (229 x 38) >> 8 = 33, alpha included on 32-bit
// frames: (I x 33) >> 8 in every byte, wherever the pixel samples.
TEST(EchoLoopPlugin, FirstFrameAtTheDefaultsIsPulledFromBlack) {
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    Session session(37, 11, bpp);
    const Frame in = noise(session.bytes(), 1);
    const Frame out = session.process(in);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], (in[i] * 33) >> 8) << "byte " << i;
  }
}

// A bright dot on black, taken whole into the previous output at "Blend" 1,
// then shown alone at "Blend" 0: it lands where the eye's rectangle (its
// scale times the frame about its centre, turned by the angle) puts it. The
// dot is 2 x 2 pixels: the samples lie up to 1.1 pixels apart, so a single
// pixel may fall between them.
TEST(EchoLoopPlugin, ADotMovesWhereTheGeometryPredicts) {
  constexpr int W = 64, H = 48;
  constexpr int kDotX = 41, kDotY = 17;
  for (uint32_t orientation : {1u, 2u}) {
    for (float rotation : {0.0f, 0.5f, 1.0f}) {
      for (int eye : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "orientation " << orientation << ", Rotation " << rotation << ", eye "
                                          << eye);
        Session session(W, H, 4, orientation);
        const std::pair<const char*, float> settings[] = {
            {"Blend Mode", 0.0f},   {"Wobble", 0.0f},        {"Rotation", rotation},  {"Eye1 Scale X", 0.3f},
            {"Eye1 Scale Y", 0.7f}, {"Eye2 Scale X", 0.9f},  {"Eye2 Scale Y", 0.2f},  {"CtrX Left Eye", 0.5f},
            {"CtrX Right Eye", 0.5f}, {"Switch Eyes Out", eye == 2 ? 1.0f : 0.0f}, {"Blend", 1.0f}};
        for (const auto& [name, value] : settings) session.set(name, value);
        Frame dot(session.bytes(), 0);
        for (int y : {kDotY, kDotY + 1}) std::fill_n(&dot[(std::size_t(y) * W + kDotX) * 4], 8, uint8_t(255));
        EXPECT_EQ(session.process(dot), dot);  // weight 256 passes the input
        session.set("Blend", 0.0f);
        const Frame out = session.process(Frame(session.bytes(), 0));

        const double sx = ((eye == 1 ? 0.3 : 0.9) - 0.5) * 0.5 + 1, sy = ((eye == 1 ? 0.7 : 0.2) - 0.5) * 0.5 + 1;
        const double r = orientation == 2 ? 1.0 - rotation : rotation;
        const double a = (30 - 60 * r) * std::numbers::pi / 180;
        // Output pixel (c, r) samples centre + turn(a) (sx (c - W/2), sy (r - H/2)), with
        // turn(a) (dx, dy) = (cos a dx + sin a dy, -sin a dx + cos a dy); inverted at the dot's middle.
        const double qx = kDotX + 1.0 - W / 2.0, qy = kDotY + 1.0 - H / 2.0;
        const double dx = std::cos(a) * qx - std::sin(a) * qy, dy = std::sin(a) * qx + std::cos(a) * qy;
        const double px = W / 2.0 + dx / sx, py = H / 2.0 + dy / sy;
        int bright = 0;
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            if (out[(std::size_t(y) * W + x) * 4] == 0) continue;
            ++bright;
            EXPECT_LT(std::hypot(x - px, y - py), 2.0) << "dot at (" << x << ", " << y << "), expected near (" << px
                                                        << ", " << py << ")";
          }
        }
        EXPECT_GE(bright, 2);
      }
    }
  }
}

// "Blend Mode" indices 1 to 5 run no pass: the output repeats the last frame
// a pass made, whatever comes in, and the loop goes on from it afterwards.
TEST(EchoLoopPlugin, ModeIndexThreeRepeatsThePreviousOutput) {
  for (float resume : {0.75f, 0.0f}) {
    SCOPED_TRACE(::testing::Message() << "resumed at Blend Mode " << resume);
    Session frozen(31, 9, 4), plain(31, 9, 4);
    for (Session* s : {&frozen, &plain}) s->set("Rotation", 0.3f);
    Frame last;
    for (int f = 0; f < 3; ++f) {
      last = frozen.process(noise(frozen.bytes(), f));
      EXPECT_EQ(plain.process(noise(frozen.bytes(), f)), last);
    }
    frozen.set("Blend Mode", 0.35f);
    for (int f = 3; f < 6; ++f) EXPECT_EQ(frozen.process(noise(frozen.bytes(), f)), last) << "frame " << f;
    frozen.set("Blend Mode", resume);
    plain.set("Blend Mode", resume);
    EXPECT_EQ(frozen.process(noise(frozen.bytes(), 9)), plain.process(noise(frozen.bytes(), 9)));
  }
}

// Code 16 reads only the instance's own frame set: a null word shows its
// message, another word is refused without being read, and neither moves the
// effect on.
TEST(EchoLoopPlugin, ARefusedFrameSetChangesNothing) {
  Session refused(23, 9, 4), fresh(23, 9, 4);
  for (Session* s : {&refused, &fresh}) {
    s->set("Wobble", 1.0f);
    s->set("Rotation", 0.2f);
  }
  testhost::StderrCapture capture;
  EXPECT_EQ(refused.plugin.callPointer(shell::kGetInputStatus, nullptr, refused.inst).u32, shell::kFailure);
  const uint64_t junk[64] = {};
  EXPECT_EQ(refused.plugin.callPointer(shell::kGetInputStatus, junk, refused.inst).u32, shell::kFailure);
  EXPECT_EQ(testhost::parseMessages(capture.finish()), (Messages{{"Qov_Multi_Input3DConversion", "fMulti == NULL"}}));
  for (int f = 0; f < 4; ++f) {
    const Frame in = noise(refused.bytes(), f);
    EXPECT_EQ(refused.process(in), fresh.process(in)) << "frame " << f;
  }
}

// The same frames with one thread and with eight, through every case.
TEST(EchoLoopPlugin, OneAndEightThreadsGiveTheSameBytes) {
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    auto run = [&](int threads) {
      std::vector<Frame> outputs;
      testsupport::withThreads(threads, [&] {
        Session session(160, 120, bpp);
        const std::vector<std::vector<std::pair<const char*, float>>> steps = {
            {},
            {{"Rotation", 0.8f}, {"Wobble", 0.3f}, {"Eye1 Scale X", 0.0f}, {"Eye2 Scale Y", 1.0f}},
            {{"Blend Mode", 0.0f}, {"Blend", 0.6f}},
            {{"Process Alpha", 0.0f}},
            {{"Blend Mode", 0.4f}},
            {{"Blend Mode", 0.9f}, {"Add Mul", 0.8f}, {"Sub Mul", 0.7f}, {"CtrX Left Eye", 1.0f}},
        };
        for (std::size_t f = 0; f < steps.size(); ++f) {
          for (const auto& [name, value] : steps[f]) session.set(name, value);
          outputs.push_back(session.process(noise(session.bytes(), int(f))));
        }
      });
      return outputs;
    };
    const std::vector<Frame> one = run(1), eight = run(8);
    ASSERT_EQ(one.size(), eight.size());
    for (std::size_t f = 0; f < one.size(); ++f) EXPECT_TRUE(one[f] == eight[f]) << "frame " << f;
  }
}

// Tiny and lopsided frames (4097 x 5: the sides more than six times apart,
// so turned positions fall below 0) through both wrappers, with guard bytes
// around the host's frames; the sanitizer build checks every access.
TEST(EchoLoopPlugin, AwkwardSizesRunClean) {
  struct Size {
    int w, h;
  };
  const std::vector<std::vector<std::pair<const char*, float>>> steps = {
      {},
      {{"Rotation", 0.0f}, {"Wobble", 1.0f}, {"Eye1 Scale X", 1.0f}, {"Eye1 Scale Y", 0.0f}},
      {{"Blend Mode", 0.0f}, {"Rotation", 1.0f}},
      {{"Process Alpha", 0.0f}, {"Eye2 Scale X", 0.0f}},
      {{"Blend Mode", 0.2f}},
  };
  for (Size size : {Size{1, 1}, {2, 3}, {15, 7}, {4097, 5}}) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp);
      Session session(size.w, size.h, bpp);
      for (std::size_t f = 0; f < steps.size(); ++f) {
        for (const auto& [name, value] : steps[f]) session.set(name, value);
        testsupport::GuardedImage in(size.w, size.h, bpp), out(size.w, size.h, bpp);
        const Frame pixels = noise(session.bytes(), int(f));
        std::copy(pixels.begin(), pixels.end(), in.data());
        EXPECT_EQ(session.plugin.processFrameCopy(session.inst, {in.data()}, out.data()), 0u) << "frame " << f;
        EXPECT_EQ(session.plugin.processFrame(session.inst, in.data()), 0u) << "frame " << f;
        EXPECT_TRUE(in.guardsIntact() && out.guardsIntact()) << "frame " << f;
      }
    }
  }
}

}  // namespace
