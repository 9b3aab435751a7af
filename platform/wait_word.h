#pragma once
// A word that one thread sleeps on until another changes it, as the team's
// threads wait: a loop's owner for the last of its parts, a helper for its
// next loop. Every change is sequentially consistent and then looks for a
// sleeper; a sleeper marks itself asleep before it looks at the word a last
// time. In that order, either the sleeper sees the change or the changer
// sees the sleeper, so no change is slept through and no wake is made for
// nobody. The changes are the word's own operations, so that no caller can
// make one and forget the wake.
//
// Not atomic::wait: the standard library's yields the core a few times
// before it sleeps, which on a busy machine hands it to another thread for a
// whole scheduler slice, and a helper's sleep needs a time limit, which
// atomic::wait has none of.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform::detail {

class WaitWord {
 public:
  constexpr explicit WaitWord(uint32_t value = 0) noexcept : word_(value) {}

  uint32_t load(std::memory_order order = std::memory_order_seq_cst) const noexcept { return word_.load(order); }

  // Sets a word that no other thread can be looking at yet (before what holds
  // it is published).
  void reset(uint32_t value) noexcept { word_.store(value, std::memory_order_relaxed); }

  // Each answers the word as it was, and wakes the sleeper.
  uint32_t add(uint32_t n) noexcept;
  uint32_t setBits(uint32_t bits) noexcept;
  uint32_t clearBits(uint32_t bits) noexcept;

  // Adds one, and wakes the sleeper only when that makes the word `last`: one
  // that waits for the last of many changes sleeps through the others.
  void countTowards(uint32_t last) noexcept;

  // Changes the word from `expected` to `desired`, when it still holds it.
  bool replace(uint32_t expected, uint32_t desired) noexcept;

  // Sleeps while the word holds `seen`, for `limit` at most (max(): no
  // limit). May return early; callers look at the word again.
  void sleepWhile(uint32_t seen, std::chrono::nanoseconds limit) noexcept;

 private:
  void wake() noexcept;

  std::atomic<uint32_t> word_;
  std::atomic<bool> asleep_{false};
};

}  // namespace platform::detail
