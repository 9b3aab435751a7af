// The block-parallel copy equals memcpy into every destination, at block
// boundaries and for any number of threads.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/parallel.h"
#include "tests/support/frames.h"

namespace {

TEST(ParallelCopy, EqualsMemcpyIntoEveryDestination) {
  constexpr std::size_t kBlock = std::size_t{1} << 19;
  std::mt19937 random(7);
  for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 12345}) {
    std::vector<uint8_t> source(bytes);
    for (auto& b : source) b = static_cast<uint8_t>(random());
    for (int threads : {1, 3, 8}) {
      for (int count : {1, 4}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(threads) + " threads, " +
                     std::to_string(count) + " destinations");
        std::vector<testsupport::GuardedImage> images;
        for (int i = 0; i < count; ++i) images.emplace_back(static_cast<int>(bytes), 1, 1, 0x33);
        std::vector<void*> destinations;
        for (auto& image : images) destinations.push_back(image.data());
        testsupport::withThreads(threads, [&] { platform::parallelCopy(source.data(), destinations.data(), count, bytes); });
        for (const auto& image : images) {
          EXPECT_EQ(image.bytes(), source);
          EXPECT_TRUE(image.guardsIntact());
        }
      }
    }
  }
}

}  // namespace
