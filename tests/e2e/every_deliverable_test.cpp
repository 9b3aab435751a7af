// What every deliverable, shipped or for tests, does alike through plugMain.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

}  // namespace
