#pragma once
// Watches the heap of the test program: counts allocations, and fills every
// fresh allocation with a known byte, so a test can show that a routine
// allocated nothing, or that no unwritten heap byte reached its output.

#include <cstdint>

namespace glassestest {

// Blocks taken from the C allocator since the program started; refused ones
// too, but under a sanitizer, whose allocator tells of those it hands out only.
long heapAllocations();

// While alive, fresh heap memory holds poisonByte() until written. Under
// AddressSanitizer the byte is its malloc fill, set for this program.
class PoisonedHeap {
 public:
  explicit PoisonedHeap(uint8_t seed);
  ~PoisonedHeap();
  PoisonedHeap(const PoisonedHeap&) = delete;
  PoisonedHeap& operator=(const PoisonedHeap&) = delete;
  uint8_t poisonByte() const { return poison_; }

 private:
  uint8_t poison_;
};

}  // namespace glassestest
