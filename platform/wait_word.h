#pragma once
// A word that one thread sleeps on until another changes it, as the team's
// threads wait: a loop's owner for the last of its parts, a helper for its
// next loop. The sleeper marks itself asleep before it looks at the word a
// last time; the changer looks at the mark after it has changed the word. In
// that order, either the sleeper sees the change or the changer sees the
// sleeper, so no change is slept through and no wake is made for nobody.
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
  std::atomic<uint32_t> word{0};

  // Sleeps while the word holds `seen`, for `limit` at most (max(): no
  // limit). May return early; callers look at the word again.
  void sleepWhile(uint32_t seen, std::chrono::nanoseconds limit) noexcept;

  // After a change of the word: wakes its sleeper, if one sleeps.
  void wake() noexcept;

 private:
  std::atomic<bool> asleep_{false};
};

}  // namespace platform::detail
