// Memory from the C heap: a size that cannot be formed is null, never a
// wrapped size that is then written past, and objects get the alignment
// their type asks.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/buffer.h"

namespace {

// Over-aligned, as the team's claim words are: aligned_alloc's path.
struct alignas(64) Line {
  uint8_t bytes[64];
};
// calloc's path.
struct Pair {
  int64_t a, b;
};

// Counts whose size passes the largest: by one element, by so much that the
// product wraps to exactly one element, and the largest count.
template <class T>
void expectNoRoomFor() {
  const std::size_t counts[] = {SIZE_MAX / sizeof(T) + 1, SIZE_MAX / sizeof(T) + 2, SIZE_MAX};
  for (const std::size_t count : counts) {
    SCOPED_TRACE(count);
    void* room = platform::detail::zeroedRoom<T>(count);
    EXPECT_EQ(room, nullptr);
    std::free(room);
  }
}

TEST(HeapRoom, CountWhoseSizeWrapsIsRefused) {
  {
    SCOPED_TRACE("aligned 64");
    expectNoRoomFor<Line>();
  }
  {
    SCOPED_TRACE("aligned 8");
    expectNoRoomFor<Pair>();
  }
  EXPECT_EQ(platform::allocateZeroed<Pair>(INT64_MAX), nullptr);
  EXPECT_EQ(platform::allocateZeroed<uint8_t>(platform::byteCount(INT64_MAX, 2)), nullptr);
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
    std::free(arrays[i]);
    platform::destroy(objects[i]);
  }
}

}  // namespace
