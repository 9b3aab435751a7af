// Memory from the C heap: a size that cannot be formed is null, never a
// wrapped size that is then written past, and objects get the alignment
// their type asks.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/buffer.h"

namespace {

// Over-aligned, as the team's claim words are: aligned_alloc's path, which,
// unlike calloc, takes a byte count that may have wrapped.
struct alignas(64) Line {
  uint8_t bytes[64];
};

// Counts whose size passes the largest: by one element, by so much that the
// product wraps to exactly one element, and the largest count.
TEST(HeapRoom, CountWhoseSizeWrapsIsRefused) {
  const std::size_t counts[] = {SIZE_MAX / sizeof(Line) + 1, SIZE_MAX / sizeof(Line) + 2, SIZE_MAX};
  for (const std::size_t count : counts) {
    SCOPED_TRACE(count);
    void* room = platform::detail::zeroedRoom<Line>(count);
    EXPECT_EQ(room, nullptr);
    std::free(room);
  }
}

// Image sizes whose byte count passes the largest signed 64-bit value are
// refused, among them products that wrap to a small positive count, which a
// plain product would hand on as a buffer far too small.
TEST(HeapRoom, ByteCountThatPassesTheLargestIsRefused) {
  constexpr int64_t kLarge = int64_t{1} << 62;
  struct Case {
    int64_t a, b, c, expected;
  };
  const Case cases[] = {
      {1920, 1080, 4, 8294400},
      {0, INT64_MAX, 4, 0},
      {INT64_MAX, 1, 1, INT64_MAX},
      {kLarge | 1, 4, 1, -1},                                   // wraps to 4
      {(int64_t{1} << 32) + 1, (int64_t{1} << 32) + 1, 1, -1},  // wraps to 2^33 + 1
      {INT64_MAX, INT64_MAX, 1, -1},                            // wraps to 1
      {kLarge, 2, 1, -1},
      {-1, 4, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " x " + std::to_string(c.b) + " x " + std::to_string(c.c));
    EXPECT_EQ(platform::byteCount(c.a, c.b, c.c), c.expected);
  }
}

// Made where the C allocator's 16-byte alignment would land them anywhere.
TEST(HeapRoom, OverAlignedObjectsGetTheirAlignment) {
  Line* arrays[8];
  Line* objects[8];
  for (int i = 0; i < 8; ++i) {
    arrays[i] = platform::createArray<Line>(5);
    objects[i] = platform::create<Line>();
  }
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(arrays[i], nullptr);
    ASSERT_NE(objects[i], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arrays[i]) % alignof(Line), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(objects[i]) % alignof(Line), 0u);
    platform::destroyArray(arrays[i]);
    platform::destroy(objects[i]);
  }
}

}  // namespace
