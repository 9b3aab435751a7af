#include "platform/wait_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::detail {

void WaitWord::sleepWhile(uint32_t seen, std::chrono::nanoseconds limit) noexcept {
  asleep_.store(true);
  if (word.load() == seen) {
    const timespec timeout{static_cast<time_t>(limit.count() / 1000000000),
                           static_cast<long>(limit.count() % 1000000000)};
    // The kernel sleeps only while the word still holds `seen`: a change
    // between the look above and the sleep returns at once.
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
              limit == std::chrono::nanoseconds::max() ? nullptr : &timeout, nullptr, 0);
  }
  asleep_.store(false);
}

void WaitWord::wake() noexcept {
  if (asleep_.load()) ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace platform::detail
