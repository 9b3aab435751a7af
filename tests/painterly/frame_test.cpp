// The plug-in's frame against the step-by-step one: the canvas copy through
// tables, the painting by rows from a projected dot list, the fused luma
// passes and shading, and the skipped or fused mix give the same bytes, frame
// after frame, on any number of threads and at awkward sizes.

#include <gtest/gtest.h>

#include <vector>

#include "tests/painterly/reference.h"
#include "tests/painterly/support.h"
#include "tests/support/team.h"

namespace painterly {
namespace {

using testing::Changes;
using testing::Eyes;
using testing::Instance;

struct Size {
  int32_t w, h;
};

// Each case runs three frames with these changes over the defaults; the
// defaults alone use the skipped mix, linked keying and shaded alpha.
const std::vector<std::pair<const char*, Changes>>& settings() {
  static const std::vector<std::pair<const char*, Changes>> kSettings = {
      {"defaults", {}},
      {"feedback, grain, copied alphas, per-eye dot keying",
       {{"Feedback", 0.6f}, {"Noise Level", 0.7f}, {"Noise AMode", 1.0f}, {"Dot Lum AMode", 1.0f},
        {"In Lum AMode", 1.0f}, {"Alpha Mode", 1.0f}, {"Dot Displace", 0.8f}, {"In Displace", 0.55f},
        {"Dot Src Rot", 0.3f}, {"In Src Rot", 0.9f}, {"Dot Src Zoom", 0.45f}, {"In Src Zoom", 0.9f}}},
      {"heavy mode 0, rotated cloud, per-eye keying, opaque grain",
       {{"Mode", 0.0f}, {"Num Particles", 1.0f}, {"Angle X", 0.2f}, {"Angle Y", 0.7f}, {"Angle Z", 0.9f},
        {"Dot Lum AMode", 0.2f}, {"In Lum AMode", 0.0f}, {"Noise Level", 1.0f}, {"Noise AMode", 0.2f},
        {"Alpha Mode", 0.5f}, {"Dot Src Range", 1.0f}, {"In Src Range", 0.0f}, {"Speed", 1.0f}}},
      {"mode 8, no input copy, moved centres, small feedback",
       {{"Mode", 1.0f}, {"In Amount", 0.0f}, {"In Mul", 1.0f}, {"CtrX Left Eye", 0.3f}, {"CtrX Right Eye", 0.8f},
        {"Feedback", 0.1f}, {"Dot Scale", 0.2f}, {"Dot Displace", 1.0f}}},
  };
  return kSettings;
}

// Per frame: the output eyes, result images, canvases and density maps.
using FrameBytes = std::vector<std::vector<uint8_t>>;

// With `sharedInput` both eyes read one input image, as they do from a
// Frames input.
template <class Frame>
FrameBytes runFrames(Size size, int32_t bpp, const Changes& changes, bool sharedInput, Frame&& frame) {
  Instance instance(size.w, size.h, bpp);
  EXPECT_TRUE(instance.ok());
  FrameBytes run;
  if (!instance.ok()) return run;
  PainterlyState& st = instance.state();
  Eyes eyes(size.w, size.h, bpp);
  const testing::Values values = testing::with(changes);
  const std::size_t image = std::size_t(size.w) * std::size_t(size.h);
  for (int f = 0; f < 3; ++f) {
    testing::fillInput(eyes.in1, 1, f);
    testing::fillInput(eyes.in2, 2, f);
    shell::Eyes buffers = eyes.buffers();
    if (sharedInput) buffers.input[1] = buffers.input[0];
    frame(st, values, buffers, instance.draw());
    std::vector<uint8_t> all;
    for (auto [data, bytes] : {std::pair<const uint8_t*, std::size_t>{eyes.out1.data(), eyes.out1.size()},
                               {eyes.out2.data(), eyes.out2.size()},
                               {st.resultEye1.get(), image * std::size_t(bpp)},
                               {st.resultEye2.get(), image * std::size_t(bpp)},
                               {st.canvasEye1.get(), image * 4},
                               {st.canvasEye2.get(), image * 4},
                               {st.densityMapEye1.get(), image},
                               {st.densityMapEye2.get(), image}}) {
      all.insert(all.end(), data, data + bytes);
    }
    run.push_back(std::move(all));
  }
  EXPECT_TRUE(eyes.guardsIntact());
  return run;
}

TEST(FrameAgainstPlainSteps, SameBytesOnOneThreeAndEightThreads) {
  const Size sizes[] = {{1, 1}, {2, 3}, {15, 7}, {37, 23}, {4097, 5}, {160, 120}};
  for (std::size_t setting = 0; setting < settings().size(); ++setting) {
    const auto& [name, changes] = settings()[setting];
    const bool shared = setting % 2 == 0;
    for (Size size : sizes) {
      for (int32_t bpp : {3, 4}) {
        SCOPED_TRACE(::testing::Message() << name << (shared ? ", one input image" : "") << ", " << size.w << " x "
                                          << size.h << " x " << bpp);
        const FrameBytes plain = runFrames(size, bpp, changes, shared, reference::runEffectPlain);
        for (int threads : {1, 3, 8}) {
          FrameBytes fast;
          testsupport::withTeam(threads, [&] {
            fast = runFrames(size, bpp, changes, shared, [](PainterlyState& st, auto values, const shell::Eyes& eyes,
                                                     RandomDraw draw) { runEffect(st, values, eyes, draw); });
          });
          ASSERT_EQ(fast.size(), plain.size());
          for (std::size_t f = 0; f < fast.size(); ++f) {
            EXPECT_TRUE(fast[f] == plain[f]) << threads << " threads, frame " << f;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace painterly

namespace painterly {
namespace {

using testing::Instance;

TEST(Instance, CreationDrawsTheNoiseBytesInOrder) {
  for (auto [w, h, bpp] : {std::tuple{1, 1, 4}, {15, 7, 3}, {64, 36, 4}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h << " x " << bpp);
    Instance instance(w, h, bpp);
    ASSERT_TRUE(instance.ok());
    EXPECT_EQ(instance.draws(), int64_t(w) * h + 10000);
    // Byte i is the low byte of draw i of a generator started afresh.
    platform::RandomGenerator fresh;
    const PainterlyState& st = instance.state();
    for (int64_t i = 0; i < instance.draws(); ++i) ASSERT_EQ(st.noiseBuffer[std::size_t(i)], fresh.next() % 256) << i;
    EXPECT_FALSE(st.cloud.particlesSeeded);
    EXPECT_EQ(st.cloud.particleCount, 1024);
    EXPECT_EQ(st.currentMode, &st.modeTable[2]);  // "Mode" 0.27
    EXPECT_EQ(st.sinCosTable, platform::sinCosTable());
    const std::size_t image = std::size_t(w) * std::size_t(h) * std::size_t(bpp);
    for (const uint8_t* b : {st.resultEye1.get(), st.resultEye2.get()}) {
      EXPECT_EQ(testing::bytesOf(b, image), std::vector<uint8_t>(image, 0));
    }
  }
}

// A creation whose buffers cannot be had draws nothing: the noise comes last.
TEST(Instance, FailedCreationDrawsNothing) {
  PainterlyState st{};
  testing::CountingDraws draws;
  ASSERT_EQ(createImages(st, 3, 2, 4), 0);
  st.width = 0x7FFFFFFF;
  st.height = 0x7FFFFFF;
  EXPECT_NE(createTables(st, 0.27f, RandomDraw(draws)), 0);
  EXPECT_EQ(draws.count(), 0);
}

// The shell tears down whatever set-up reached; leaks show in the sanitizer build.
TEST(Instance, TeardownCopesWithAPartlyBuiltInstance) {
  shell::PlugObj obj{};
  obj.frameWidth = 5;
  obj.frameHeight = 4;
  obj.bitDepth = 2;
  ASSERT_EQ(setupImages(obj), 0);
  ASSERT_NE(obj.effect, nullptr);
  kBrushes1.hooks.teardown(obj);
  EXPECT_EQ(obj.effect, nullptr);
}

// 9240 draws seed the cloud on the first frame, then one per frame for the
// grain, with the grain off too.
TEST(Frame, DrawsPerFrame) {
  Instance instance(15, 7, 4);
  ASSERT_TRUE(instance.ok());
  testing::Eyes eyes(15, 7, 4);
  int64_t before = instance.draws();
  const std::pair<float, int64_t> frames[] = {{0.0f, 9241}, {0.0f, 1}, {0.5f, 1}, {0.0f, 1}};
  for (auto [noise, draws] : frames) {
    runEffect(instance.state(), testing::with({{"Noise Level", noise}}), eyes.buffers(), instance.draw());
    EXPECT_EQ(instance.draws() - before, draws) << "Noise Level " << noise;
    before = instance.draws();
  }
}

// The seeding frame paints the cloud where it was seeded; lowering "Num
// Particles" freezes the particles above the count, raising it resumes them.
TEST(Frame, TheCloudSeedsOnceAndFreezesAboveTheCount) {
  Instance instance(16, 9, 4);
  ASSERT_TRUE(instance.ok());
  testing::Eyes eyes(16, 9, 4);
  PainterlyState& st = instance.state();
  Cloud seeded;
  testing::CountingDraws draws;
  for (int i = 0; i < 16 * 9 + 10000; ++i) draws();  // what creation drew
  seedParticleCloud(seeded, cloudExtent(16, 9), RandomDraw(draws));
  runEffect(st, testing::defaults(), eyes.buffers(), instance.draw());
  EXPECT_EQ(st.cloud.particles[7].x, seeded.particles[7].x);
  EXPECT_EQ(st.cloud.particleVelocities[1023].vy, seeded.particleVelocities[1023].vy);
  EXPECT_EQ(st.cloud.attractors[7].z, seeded.attractors[7].z);

  runEffect(st, testing::with({{"Num Particles", 0.0f}}), eyes.buffers(), instance.draw());  // 10 live
  EXPECT_EQ(st.cloud.particleCount, 10);
  EXPECT_NE(st.cloud.particles[9].x, seeded.particles[9].x);
  EXPECT_EQ(st.cloud.particles[10].x, seeded.particles[10].x);
  EXPECT_EQ(st.cloud.particleVelocities[500].vx, seeded.particleVelocities[500].vx);
  runEffect(st, testing::with({{"Num Particles", 1.0f}, {"Mode", 0.0f}}), eyes.buffers(), instance.draw());
  EXPECT_EQ(st.cloud.particleCount, 1024);
  EXPECT_NE(st.cloud.particles[500].x, seeded.particles[500].x);
}

// "Feedback" 0 mixes none of the shaded eye in: the output is the paint image.
TEST(Frame, FeedbackZeroShowsThePaintImage) {
  for (int32_t bpp : {3, 4}) {
    Instance instance(31, 17, bpp);
    ASSERT_TRUE(instance.ok());
    testing::Eyes eyes(31, 17, bpp);
    for (int f = 0; f < 2; ++f) {
      testing::fillInput(eyes.in1, 1, f);
      testing::fillInput(eyes.in2, 2, f);
      runEffect(instance.state(), testing::with({{"Feedback", 0.0f}}), eyes.buffers(), instance.draw());
      EXPECT_EQ(eyes.out1.bytes(), testing::bytesOf(instance.state().resultEye1.get(), eyes.out1.size())) << bpp;
      EXPECT_EQ(eyes.out2.bytes(), testing::bytesOf(instance.state().resultEye2.get(), eyes.out2.size())) << bpp;
    }
  }
}

// 24-bit frames are painted as 32-bit ones are: with no input copy the
// canvases hold the dots alone, the same colours at both depths, and the
// density maps are the same.
TEST(Frame, TwentyFourBitFramesArePainted) {
  const testing::Values values = testing::with({{"In Amount", 0.0f}});
  Instance deep(40, 30, 4), shallow(40, 30, 3);
  ASSERT_TRUE(deep.ok() && shallow.ok());
  testing::Eyes deepEyes(40, 30, 4), shallowEyes(40, 30, 3);
  runEffect(deep.state(), values, deepEyes.buffers(), deep.draw());
  runEffect(shallow.state(), values, shallowEyes.buffers(), shallow.draw());
  const std::size_t pixels = 40 * 30;
  const auto colours = [&](const uint8_t* canvas) {
    std::vector<uint8_t> c;
    for (std::size_t i = 0; i < pixels * 4; ++i) {
      if (i % 4 != 3) c.push_back(canvas[i]);
    }
    return c;
  };
  int painted = 0;
  for (std::size_t i = 0; i < pixels; ++i) painted += shallow.state().densityMapEye1[i] != 0 ? 1 : 0;
  EXPECT_GT(painted, 100);
  EXPECT_EQ(colours(shallow.state().canvasEye1.get()), colours(deep.state().canvasEye1.get()));
  EXPECT_EQ(colours(shallow.state().canvasEye2.get()), colours(deep.state().canvasEye2.get()));
  EXPECT_EQ(testing::bytesOf(shallow.state().densityMapEye2.get(), pixels),
            testing::bytesOf(deep.state().densityMapEye2.get(), pixels));
}

}  // namespace
}  // namespace painterly
