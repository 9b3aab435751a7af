#include "platform/helper_thread.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::detail {
namespace {

sigset_t asynchronousSignals() {
  sigset_t set;
  ::sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) ::sigdelset(&set, fault);
  return set;
}

bool setCores(pthread_attr_t& attributes, const cpu_set_t& cores) {
  return ::pthread_attr_setaffinity_np(&attributes, sizeof cores, &cores) == 0;
}

// The first thread's class, when it is one of the time-sharing ones.
bool setClass(pthread_attr_t& attributes) {
  int policy = ::sched_getscheduler(::getpid());
  if (policy != SCHED_BATCH && policy != SCHED_IDLE) policy = SCHED_OTHER;
  const sched_param priority{};
  return ::pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED) == 0 &&
         ::pthread_attr_setschedpolicy(&attributes, policy) == 0 &&
         ::pthread_attr_setschedparam(&attributes, &priority) == 0;
}

}  // namespace

int CallersCores::addCaller() noexcept {
  cpu_set_t mine;
  if (::sched_getaffinity(0, sizeof mine, &mine) != 0) return count_.load(std::memory_order_relaxed);
  uint64_t words[kWords];
  std::memcpy(words, &mine, sizeof words);
  // Most callers bring nothing new: a look, with no lock.
  bool holds = !forgotten_.load(std::memory_order_relaxed);
  for (int i = 0; i < kWords && holds; ++i) holds = (words[i] & ~words_[i].load(std::memory_order_relaxed)) == 0;
  if (holds) return count_.load(std::memory_order_relaxed);

  const std::lock_guard<std::mutex> lock(changing_);
  const bool anew = forgotten_.exchange(false, std::memory_order_relaxed);
  int count = 0;
  for (int i = 0; i < kWords; ++i) {
    const uint64_t word = anew ? words[i] : words[i] | words_[i].load(std::memory_order_relaxed);
    words_[i].store(word, std::memory_order_relaxed);
    count += __builtin_popcountll(word);
  }
  count_.store(count, std::memory_order_relaxed);
  return count;
}

bool CallersCores::get(cpu_set_t& cores) const noexcept {
  uint64_t words[kWords];
  bool any = false;
  for (int i = 0; i < kWords; ++i) {
    words[i] = words_[i].load(std::memory_order_relaxed);
    any = any || words[i] != 0;
  }
  std::memcpy(&cores, words, sizeof words);
  return any;
}

int startHelperThread(void* (*body)(void*), void* argument, const cpu_set_t* cores) noexcept {
  const sigset_t blocked = asynchronousSignals();
  sigset_t saved;
  const bool masked = ::pthread_sigmask(SIG_SETMASK, &blocked, &saved) == 0;
  int error = EAGAIN;
  // Each attempt asks for less: first the cores and the class, then the
  // cores, then neither. Only a refusal of what was asked (EPERM, EINVAL) is
  // worth another; no thread to be had (EAGAIN) is the same for all.
  for (int asked = 2; asked >= 0; --asked) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) break;
    pthread_t thread;
    if (::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0 ||
        (asked >= 1 && cores != nullptr && !setCores(attributes, *cores)) || (asked >= 2 && !setClass(attributes))) {
      error = EINVAL;
    } else {
      error = ::pthread_create(&thread, &attributes, body, argument);
    }
    ::pthread_attr_destroy(&attributes);
    if (error != EPERM && error != EINVAL) break;
  }
  if (masked) ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return error;
}

void settleHelperThread() noexcept {
  // At most 15 characters: the kernel's limit.
  ::pthread_setname_np(::pthread_self(), "qov-team");
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
  if (errno == 0) ::setpriority(PRIO_PROCESS, 0, nice);
}

void moveCallingThread(const cpu_set_t& cores) noexcept { (void)::sched_setaffinity(0, sizeof cores, &cores); }

}  // namespace platform::detail
