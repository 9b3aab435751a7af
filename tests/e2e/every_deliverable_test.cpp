// What every deliverable, shipped or for tests, does alike through plugMain.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/shipped.h"

namespace {

std::vector<std::string> deliverables() {
  std::vector<std::string> all{QOV_TEST_SHELL_SO, QOV_TEST_SET_FORM_SO};
  for (std::string& path : testsupport::shippedDeliverables()) all.push_back(std::move(path));
  return all;
}

// Sizes whose byte count passes the signed 64-bit range at either depth are
// refused before anything is formed from them (the sanitizer build sees no
// overflow), and a size whose memory cannot be had leaves nothing behind.
TEST(EveryDeliverable, RefusesFramesItCannotHold) {
  constexpr uint32_t kMax = 0x7FFFFFFF;
  const struct {
    uint32_t width, height;
  } sizes[] = {{kMax, kMax}, {kMax, 0x60000000u}, {0x6F000000u, 0x6F000000u}, {kMax, 0x10000u}};
  for (const std::string& path : deliverables()) {
    testhost::Plugin plugin(path);
    for (const auto& size : sizes) {
      for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
        EXPECT_EQ(plugin.instantiate(size.width, size.height, depth), nullptr)
            << path << " " << size.width << " x " << size.height << " depth " << depth;
      }
    }
  }
}

// A host's interface thread sets parameters while its video thread runs
// frames of the same instance. Values just outside [0, 1], not-a-number,
// infinities and 1e30 written at any moment never reach a frame: every frame
// answers, through both wrappers and at both depths. Large enough frames for
// the loops to go to the team.
TEST(EveryDeliverable, FramesAnswerWhileAnotherThreadSetsParameters) {
  constexpr uint32_t W = 200, H = 120;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float hostile[] = {-0.005f, 1.01f, std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, 1e30f, -1e30f,
                           0.5f,    1.0f,  0.0f};
  for (const std::string& path : testsupport::shippedDeliverables()) {
    testhost::Plugin plugin(path);
    for (uint32_t depth : {shell::kBitDepth24, shell::kBitDepth32}) {
      SCOPED_TRACE(path + (depth == shell::kBitDepth24 ? " 24-bit" : " 32-bit"));
      void* inst = plugin.instantiate(W, H, depth);
      ASSERT_NE(inst, nullptr);
      const std::size_t bytes = std::size_t(W) * H * (depth == shell::kBitDepth24 ? 3 : 4);
      std::vector<uint8_t> frame(bytes), output(bytes);
      for (std::size_t i = 0; i < bytes; ++i) frame[i] = uint8_t(i * 31 + i / 7);
      std::atomic<bool> done{false};
      std::thread writer([&] {
        for (uint32_t n = 0; !done.load(std::memory_order_relaxed); ++n) {
          for (uint32_t p = 0; p < plugin.parameterCount(); ++p) {
            plugin.setParameter(inst, p, hostile[(n + p) % std::size(hostile)]);
          }
        }
      });
      int failed = 0;
      for (int f = 0; f < 24; ++f) {
        const uint32_t answer =
            f % 2 == 0 ? plugin.processFrame(inst, frame.data()) : plugin.processFrameCopy(inst, {frame.data()}, output.data());
        if (answer != 0) ++failed;
      }
      done = true;
      writer.join();
      EXPECT_EQ(failed, 0);
      plugin.deInstantiate(inst);
    }
  }
}

}  // namespace
