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
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace testsupport {

// Runs fn on a thread of its own and waits for it at most `limit`. What has
// not ended by then holds what it holds for good (a slot of the team, say), so
// no later test of the process could run: the process ends there, failed.
template <class Fn>
void endsWithin(std::chrono::milliseconds limit, const char* what, Fn&& fn) {
  std::promise<void> ended;
  std::future<void> done = ended.get_future();
  std::thread runner([&] {
    fn();
    ended.set_value();
  });
  if (done.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << what << " had not ended after " << limit.count() << " ms";
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
  }
  runner.join();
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
  std::string text;
  char buffer[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd readable{report[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, int(left.count())) <= 0) break;
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
  }
  ::close(report[0]);
  // A child whose report has ended is about to exit: a little more time.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  status = waitWithin(child, std::max(left, std::chrono::milliseconds(2000)));
  return text;
}

}  // namespace testsupport
