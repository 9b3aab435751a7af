/*
 * Implements WaitWord on a Linux private futex. Each change is a sequentially consistent
 * read-modify-write followed by wake, which makes a futex call only when asleep_ is set.
 * sleepWhile sets asleep_ before its last look at the word.
 */
#include "platform/wait_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::detail {
namespace {

uint32_t* address(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

}  // namespace

uint32_t WaitWord::add(uint32_t n) noexcept {
  const uint32_t was = word_.fetch_add(n);
  wake();
  return was;
}

uint32_t WaitWord::setBits(uint32_t bits) noexcept {
  const uint32_t was = word_.fetch_or(bits);
  wake();
  return was;
}

uint32_t WaitWord::clearBits(uint32_t bits) noexcept {
  const uint32_t was = word_.fetch_and(~bits);
  wake();
  return was;
}

void WaitWord::countTowards(uint32_t last) noexcept {
  // fetch_add answers the old value, so adding one gives the new count: with last 3, only the
  // change from 2 to 3 wakes.
  if (word_.fetch_add(1) + 1 == last) wake();
}

bool WaitWord::replace(uint32_t expected, uint32_t desired) noexcept {
  if (!word_.compare_exchange_strong(expected, desired)) return false;
  wake();
  return true;
}

void WaitWord::sleepWhile(uint32_t seen, std::chrono::nanoseconds limit) noexcept {
  asleep_.store(true);
  if (word_.load() == seen) {
    // The limit is split into whole seconds and the remaining nanoseconds, so 1.5 s becomes {1,
    // 500000000}.
    const timespec timeout{static_cast<time_t>(limit.count() / 1000000000),
                           static_cast<long>(limit.count() % 1000000000)};
    // The kernel sleeps only while the word still holds `seen`: a change
    // between the look above and the sleep returns at once.
    ::syscall(SYS_futex, address(word_), FUTEX_WAIT_PRIVATE, seen,
              limit == std::chrono::nanoseconds::max() ? nullptr : &timeout, nullptr, 0);
  }
  asleep_.store(false);
}

void WaitWord::wake() noexcept {
  // At most one sleeper is woken.
  if (asleep_.load()) ::syscall(SYS_futex, address(word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace platform::detail
