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
    EyeBuffers buffers = eyes.buffers();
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
            fast = runFrames(size, bpp, changes, shared, [](PainterlyState& st, auto values, const EyeBuffers& eyes,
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
