// What every deliverable, shipped or for tests, does alike through plugMain.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/deadline.h"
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
      testsupport::endsWithin(std::chrono::seconds(60), "24 frames of " + path + " beside a writer", [&] {
        for (int f = 0; f < 24; ++f) {
          const uint32_t answer = f % 2 == 0 ? plugin.processFrame(inst, frame.data())
                                             : plugin.processFrameCopy(inst, {frame.data()}, output.data());
          if (answer != 0) ++failed;
        }
        done = true;
        writer.join();
      });
      EXPECT_EQ(failed, 0);
      plugin.deInstantiate(inst);
    }
  }
}

// A frame's clamp writes its value back only over the value it read: a value
// the host writes between the clamp's read and its write-back is the one that
// stays. Each round the host writes a value outside [0, 1], starts a frame and
// a moment later writes one inside, then reads that back once the frame has
// ended. The moment moves across the whole frame from round to round, so that
// some rounds land between the read and the write-back; whether one does
// within the deadline is the scheduler's to say (the unit test of the
// parameter snapshot makes that moment every time). On the shell's test
// deliverable: the clamp is the shell's, alike in every deliverable, and its
// frames of 4 x 2 pixels are the shortest, so each sweep is short.
TEST(EveryDeliverable, AFramesClampKeepsAValueTheHostWroteAfterItsRead) {
  constexpr uint32_t kRounds = 50000, kStop = UINT32_MAX;
  constexpr std::size_t kMedianOf = 31;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  const auto pause = [](int64_t n) {
    for (int64_t i = 0; i < n; ++i) __builtin_ia32_pause();
  };
  testhost::Plugin plugin(QOV_TEST_SHELL_SO);
  void* inst = plugin.instantiate(4, 2, shell::kBitDepth32);
  ASSERT_NE(inst, nullptr);
  // The video thread runs frame n once the host has posted it, and says when it has ended.
  std::atomic<uint32_t> posted{0}, ended{0};
  int failedFrames = 0;
  std::thread video([&] {
    std::vector<uint8_t> frame(4 * 2 * 4, 99);
    for (uint32_t n = 1;; ++n) {
      uint32_t p;
      while ((p = posted.load(std::memory_order_acquire)) < n) __builtin_ia32_pause();
      if (p == kStop) return;
      if (plugin.processFrame(inst, frame.data()) != 0) ++failedFrames;
      ended.store(n, std::memory_order_release);
    }
  });
  // How long a frame takes, in pauses from its post to its end: the median of
  // the last rounds', taken again and again so that one slow round or a
  // descheduled thread does not set the sweep for good.
  std::vector<int64_t> lastFrames;
  int64_t frameLength = 0;
  uint32_t lostIn = 0;
  float wrote = 0, readBack = 0;
  // The rounds stop at the deadline; a frame that never ends would not.
  const testsupport::Deadline frames(std::chrono::seconds(60), [&] {
    return "frame " + std::to_string(posted.load()) + " of the video thread";
  });
  for (uint32_t n = 1; n <= kRounds && lostIn == 0 && std::chrono::steady_clock::now() < deadline; ++n) {
    wrote = float(n % 101 + 1) / 128.0f;
    const int64_t delay = int64_t(n % uint64_t(frameLength + 1));
    plugin.setParameter(inst, 0, n % 2 == 0 ? 1.5f : -0.5f);
    posted.store(n, std::memory_order_release);
    pause(delay);
    plugin.setParameter(inst, 0, wrote);
    int64_t waited = delay;
    for (; ended.load(std::memory_order_acquire) != n; ++waited) __builtin_ia32_pause();
    lastFrames.push_back(waited);
    if (lastFrames.size() == kMedianOf) {
      std::nth_element(lastFrames.begin(), lastFrames.begin() + kMedianOf / 2, lastFrames.end());
      frameLength = lastFrames[kMedianOf / 2];
      lastFrames.clear();
    }
    readBack = plugin.parameter(inst, 0);
    if (readBack != wrote) lostIn = n;
  }
  posted.store(kStop, std::memory_order_release);
  video.join();
  EXPECT_EQ(lostIn, 0u) << "round " << lostIn << " wrote " << wrote << " and read back " << readBack;
  EXPECT_EQ(failedFrames, 0);
  plugin.deInstantiate(inst);
}

}  // namespace
