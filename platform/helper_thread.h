#pragma once
// The operating system's side of the team's helper threads: which cores they
// run on, the signals they take, their scheduling class, nice value and name.
//
// Helpers run on the cores of the host threads that call into the library:
// the union of the sets of the callers seen since the team last went idle,
// which grows when a caller brings cores it lacked. A host that pins its
// first thread, which may never call, or one caller among free ones, confines
// nothing; one whose only caller is pinned keeps the team on that caller's
// cores; a taskset of the whole process confines every caller, and so the
// team. A confinement made while the host runs holds from the team's next
// idle pause on, when the union starts anew.

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform::detail {

class CallersCores {
 public:
  // Adds the calling thread's cores, or starts the union anew with them when
  // the team has gone idle since the last caller; answers how many cores the
  // union holds, or 0 when the kernel has told none.
  int addCaller() noexcept;

  // The team has gone idle: the next caller's cores start the union anew.
  void forget() noexcept { forgotten_.store(true, std::memory_order_relaxed); }
  bool forgotten() const noexcept { return forgotten_.load(std::memory_order_relaxed); }

  // The union as it is now; false when it holds no core yet. Read while a
  // caller changes it, it may hold part of the change: whoever moves onto it
  // looks again later and moves again.
  bool get(cpu_set_t& cores) const noexcept;

 private:
  static constexpr int kWords = sizeof(cpu_set_t) / sizeof(uint64_t);
  std::atomic<uint64_t> words_[kWords] = {};
  std::atomic<int> count_{0};
  std::atomic<bool> forgotten_{false};
  std::mutex changing_;  // one change at a time; held for no more than the writing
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
