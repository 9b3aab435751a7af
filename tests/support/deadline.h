#pragma once
// Code that hangs on the fault it tests for, under a time limit: the test
// fails within seconds rather than wait for CTest's timeout.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace testsupport {

// Ends the process, failed, should it still stand `limit` after it was made,
// saying what had not ended (`what` is asked then, so that it can tell how far
// the code got). What has not ended by then holds what it holds for good (a
// slot of the team, say), so no later test of the process could run.
class Deadline {
 public:
  Deadline(std::chrono::milliseconds limit, std::function<std::string()> what)
      : watchdog_([this, limit, what = std::move(what)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (ended_.wait_for(lock, limit, [this] { return over_; })) return;
          ADD_FAILURE() << what() << " had not ended after " << limit.count() << " ms";
          std::fflush(stdout);
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~Deadline() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    ended_.notify_one();
    watchdog_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool over_ = false;
  std::thread watchdog_;  // last: it waits on the members above
};

// Runs fn, on the calling thread, under a Deadline. `what` is a text, or a
// callable that answers one.
template <class What, class Fn>
void endsWithin(std::chrono::milliseconds limit, const What& what, Fn&& fn) {
  std::function<std::string()> describe;
  if constexpr (std::is_invocable_v<const What&>) {
    describe = [&what] { return std::string(what()); };
  } else {
    describe = [text = std::string(what)] { return text; };
  }
  const Deadline deadline(limit, std::move(describe));
  fn();
}

// What `fd` gives until its writers have closed it, or until `until`.
inline std::string readUntil(int fd, std::chrono::steady_clock::time_point until) {
  std::string text;
  char buffer[256];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, int(left.count())) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
  }
  return text;
}

// Waits for a child of fork at most `limit`; one still running then is
// killed. Answers its wait status, or -1 when it had to be killed or could
// not be waited for.
inline int waitWithin(pid_t child, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0) return -1;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// What `inChild` answers, run in a child of fork that has `limit` to end.
// The child's exit status goes to `status` (-1 when it had to be killed).
inline std::string reportOfChild(const std::function<std::string()>& inChild, std::chrono::milliseconds limit,
                                 int& status) {
  status = -1;
  int report[2];
  if (::pipe(report) != 0) return "no pipe for the child's report";
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return "no child";
  }
  if (child == 0) {
    ::close(report[0]);
    const std::string text = inChild();
    ::_exit(::write(report[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
  }
  ::close(report[1]);
  // The report is read within the limit too: a child that hangs before it
  // writes holds the pipe open.
  const auto until = std::chrono::steady_clock::now() + limit;
  const std::string text = readUntil(report[0], until);
  ::close(report[0]);
  // A child whose report has ended is about to exit: a little more time.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  status = waitWithin(child, std::max(left, std::chrono::milliseconds(2000)));
  return text;
}

}  // namespace testsupport
