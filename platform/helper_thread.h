#pragma once
// The operating system's side of the team's helper threads: which cores they
// run on, the signals they take, their scheduling class, nice value and name.
//
// Helpers run on the cores of the host threads that call into the library:
// the union of their sets, which grows when a caller brings cores it lacked
// and never shrinks. A host that pins its first thread, which may never call,
// or one caller among free ones, confines nothing; one whose only caller is
// pinned keeps the team on that caller's cores; a taskset of the whole
// process confines every caller, and so the team.

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>

namespace platform::detail {

class CallersCores {
 public:
  // Adds the calling thread's cores; answers how many cores the union
  // holds, or 0 when the kernel has told none.
  int addCaller() noexcept;

  // Changes with every growth, after the cores it adds.
  uint32_t version() const noexcept { return version_.load(std::memory_order_acquire); }

  // The union as it is now; false when it holds no core yet.
  bool get(cpu_set_t& cores) const noexcept;

 private:
  static constexpr int kWords = sizeof(cpu_set_t) / sizeof(uint64_t);
  std::atomic<uint64_t> words_[kWords] = {};
  std::atomic<uint32_t> version_{0};
  std::atomic<int> count_{0};
};

// Starts a detached thread that runs body(argument), with the host's
// asynchronous signals blocked (one sent to the process lands on a thread of
// the host's; a fault raised by the thread's own instruction stays
// deliverable, so that the host's handler runs for it as on its own threads),
// on `cores` (none: the starter's) and in the scheduling class of the
// process's first thread when it is one of the time-sharing ones, else the
// default one. What the kernel refuses of the cores or the class, the thread
// takes from its starter. Answers 0, or pthread_create's error.
int startHelperThread(void* (*body)(void*), void* argument, const cpu_set_t* cores) noexcept;

// The first thing a helper's body does: takes its name and the nice value
// of the process's first thread, not its starter's (raising it above the
// starter's may be refused; it keeps the starter's then).
void settleHelperThread() noexcept;

// Moves the calling thread onto `cores`; a set the kernel refuses leaves it
// where it is.
void moveCallingThread(const cpu_set_t& cores) noexcept;

}  // namespace platform::detail
