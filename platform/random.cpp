/*
 * Advances a shared congruential state by compare-and-swap, so each concurrent draw takes one
 * distinct step.
 */
#include "platform/random.h"

namespace platform {

int RandomGenerator::next() noexcept {
  uint32_t current = state_.load(std::memory_order_relaxed);
  uint32_t advanced = nextRandomState(current);
  // A failed exchange reloads current, and the step is recomputed from that newer state.
  while (!state_.compare_exchange_weak(current, advanced, std::memory_order_relaxed)) {
    advanced = nextRandomState(current);
  }
  return randomOutput(advanced);
}

int nextRandom() noexcept {
  static RandomGenerator generator;
  return generator.next();
}

}  // namespace platform
