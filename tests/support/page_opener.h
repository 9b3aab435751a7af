#pragma once
// A host's SIGSEGV handler that opens each write-protected page a write
// faults on (a write barrier, a buffer committed lazily), for as long as the
// object lives, counting the faults and those taken on threads other than
// the one that made it.

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace testsupport {

class PageOpener {
 public:
  PageOpener() {
    pageBytes() = ::sysconf(_SC_PAGESIZE);
    host() = ::gettid();
    opened() = 0;
    openedElsewhere() = 0;
    struct sigaction handler {};
    handler.sa_sigaction = open;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    installed_ = ::sigaction(SIGSEGV, &handler, &saved_) == 0;
  }
  ~PageOpener() {
    if (installed_) ::sigaction(SIGSEGV, &saved_, nullptr);
  }
  PageOpener(const PageOpener&) = delete;
  PageOpener& operator=(const PageOpener&) = delete;

  bool installed() const { return installed_; }
  int faults() const { return opened().load(); }
  int faultsOnOtherThreads() const { return openedElsewhere().load(); }

 private:
  static void open(int, siginfo_t* info, void*) {
    const auto page = reinterpret_cast<uintptr_t>(info->si_addr) & ~uintptr_t(pageBytes() - 1);
    ::mprotect(reinterpret_cast<void*>(page), std::size_t(pageBytes()), PROT_READ | PROT_WRITE);
    opened().fetch_add(1);
    if (::gettid() != host().load()) openedElsewhere().fetch_add(1);
  }
  static long& pageBytes() {
    static long bytes = 0;
    return bytes;
  }
  static std::atomic<pid_t>& host() {
    static std::atomic<pid_t> id{0};
    return id;
  }
  static std::atomic<int>& opened() {
    static std::atomic<int> count{0};
    return count;
  }
  static std::atomic<int>& openedElsewhere() {
    static std::atomic<int> count{0};
    return count;
  }

  struct sigaction saved_ {};
  bool installed_ = false;
};

}  // namespace testsupport
