// Qov3DGlowPull1 as a host sees it: loaded with dlopen and driven through
// plugMain alone. Where a frame's bytes are checked, the oracle is the effect
// run in-process on the same frames.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/lumakey/support.h"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace lumakey::testing {
namespace {

using testhost::Plugin;
using Frame = std::vector<uint8_t>;

const std::string kPath = std::string(QOV_PLUGIN_DIR) + "/Qov3DGlowPull1.so";

std::string padded(const std::string& text) {
  std::string s = text;
  s.resize(16, '\0');
  return s;
}

TEST(GlowPull1Plugin, IdentityParametersAndDefaults) {
  Plugin plugin(kPath);
  const shell::PlugInfoStruct* info = plugin.info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->uniqueId), 4), "wup1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info->pluginName), 16), padded("Qov3DGlowPull1"));
  EXPECT_EQ(info->apiMajorVersion, 1u);
  EXPECT_EQ(info->apiMinorVersion, 0u);
  EXPECT_EQ(info->pluginType, 0u);
  const shell::PlugExtendedInfoStruct* ext = plugin.extendedInfo();
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->pluginMajorVersion, 3u);
  EXPECT_EQ(ext->pluginMinorVersion, 934u);
  EXPECT_STREQ(ext->description, "Anaglyph effect: stereo-3D displacement derrived from brightness of input data");
  EXPECT_EQ(std::string(ext->about).rfind("Qov3DGlowPull1 - Version 3.x - ", 0), 0u) << ext->about;

  const std::vector<std::pair<const char*, float>> rows = {
      {"Source Value", 0.3f},  {"Source Range", 0.3f},   {"Max Zoom", 0.5f},       {"Rotation", 0.0f},
      {"Displacement", 1.0f},  {"Depth Zoom", 1.0f},     {"3D Input Type", 0.0f},  {"3D Output Type", 0.0f},
      {"CtrX Left Eye", 0.3f}, {"CtrX Right Eye", 0.7f}, {"Switch Eyes In", 0.0f}, {"Switch Eyes Out", 0.0f}};
  ASSERT_EQ(plugin.parameterCount(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(plugin.parameterName(i), padded(rows[i].first)) << i;
    EXPECT_EQ(plugin.parameterDefault(i), rows[i].second) << rows[i].first;
    EXPECT_EQ(plugin.callNumber(shell::kGetParameterType, i).u32, 10u) << rows[i].first;
  }
  const uint32_t caps[22] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (uint32_t i = 0; i < 22; ++i) EXPECT_EQ(plugin.capability(i), caps[i]) << "capability " << i;
  EXPECT_EQ(plugin.capability(22), 0u);

  for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
    void* inst = plugin.instantiate(8, 4, depth);
    ASSERT_NE(inst, nullptr) << depth;
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(plugin.parameter(inst, i), rows[i].second) << rows[i].first;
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
  Session(int width, int height, int bytes) : plugin(kPath), w(width), h(height), bpp(bytes) {
    inst = plugin.instantiate(uint32_t(w), uint32_t(h), bytes == 4 ? shell::kBitDepth32 : shell::kBitDepth24);
    EXPECT_NE(inst, nullptr);
  }
  ~Session() {
    if (inst != nullptr) plugin.deInstantiate(inst);
  }
  void set(const Changes& changes) {
    for (const auto& [name, value] : changes) {
      const int index = plugin.parameterIndex(name);
      ASSERT_GE(index, 0) << name;
      EXPECT_EQ(plugin.setParameter(inst, uint32_t(index), value), 0u);
    }
  }
  Frame process(Frame frame) {
    EXPECT_EQ(plugin.processFrame(inst, frame.data()), 0u);
    return frame;
  }
  std::size_t bytes() const { return std::size_t(w) * h * bpp; }
};

Frame noise(std::size_t bytes, int seed) {
  Frame f(bytes);
  for (std::size_t i = 0; i < bytes; ++i) f[i] = uint8_t((i * 2654435761u + std::size_t(seed) * 40503u) >> 11);
  return f;
}

// The plug-in's frames against the effect in process on the same input: a
// Frames output shows eye 1, and eye 2 once "Switch Eyes Out" is above 0.5
// (0.5 itself swaps nothing).
TEST(GlowPull1Plugin, FramesMatchTheEffectInProcess) {
  struct Step {
    Changes changes;
    int eye;
  };
  const std::vector<Step> steps = {
      {{}, 1},
      {{{"Switch Eyes Out", 0.5f}, {"Rotation", 0.4f}}, 1},
      {{{"Switch Eyes Out", 0.51f}, {"Displacement", 0.7f}}, 2},
      {{{"Depth Zoom", 0.0f}, {"Source Range", 1.0f}}, 2},
  };
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    constexpr int W = 45, H = 26;
    Session session(W, H, bpp);
    State state(W, H, bpp);
    ASSERT_TRUE(state.ok());
    testsupport::GuardedImage eye1(W, H, bpp), eye2(W, H, bpp);
    Values v = defaults();
    for (std::size_t f = 0; f < steps.size(); ++f) {
      session.set(steps[f].changes);
      v = with(steps[f].changes, v);
      const Frame in = noise(session.bytes(), int(f));
      runLumaKey(state.get(), v, {{in.data(), in.data()}, {eye1.data(), eye2.data()}}, W, H);
      EXPECT_EQ(session.process(in), (steps[f].eye == 1 ? eye1 : eye2).bytes()) << "step " << f;
    }
  }
}

// The same frames with one thread and with eight.
TEST(GlowPull1Plugin, OneAndEightThreadsGiveTheSameBytes) {
  const std::vector<Changes> steps = {
      {}, {{"Rotation", 0.8f}, {"Displacement", 0.5f}}, {{"Max Zoom", 1.0f}, {"Source Range", 1.0f}}};
  for (int bpp : {3, 4}) {
    SCOPED_TRACE(::testing::Message() << bpp << " bytes");
    auto run = [&](int threads) {
      std::vector<Frame> outputs;
      testsupport::withThreads(threads, [&] {
        Session session(160, 120, bpp);
        for (std::size_t f = 0; f < steps.size(); ++f) {
          session.set(steps[f]);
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

// Tiny and lopsided frames through both wrappers, with guard bytes around
// the host's frames; the sanitizer build checks every access.
TEST(GlowPull1Plugin, AwkwardSizesRunClean) {
  struct Size {
    int w, h;
  };
  const std::vector<Changes> steps = {
      {},
      {{"Rotation", 0.6f}, {"Max Zoom", 1.0f}, {"Source Range", 1.0f}, {"Depth Zoom", 0.0f}},
      {{"Displacement", 0.5f}, {"CtrX Left Eye", 0.0f}, {"CtrX Right Eye", 1.0f}},
  };
  for (Size size : {Size{1, 1}, {2, 3}, {15, 7}, {4097, 5}}) {
    for (int bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << " x " << bpp);
      Session session(size.w, size.h, bpp);
      for (std::size_t f = 0; f < steps.size(); ++f) {
        session.set(steps[f]);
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
}  // namespace lumakey::testing
