// A host at its cap on threads, where the team's helpers cannot be started:
// loops run whole on the threads there are, the team tries again after a
// while rather than on every loop, and starts its helpers once the cap is
// gone. This program's own pthread_create stands in for the cap, so that
// refusals can be made and counted.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <omp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#include "tests/support/deadline.h"
#include "tests/support/frames.h"

namespace {

std::atomic<bool> gRefuse{false};
std::atomic<int> gRefused{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) {
  if (gRefuse.load()) {
    gRefused.fetch_add(1);
    return EAGAIN;
  }
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  return real(thread, attributes, body, argument);
}

namespace {

constexpr int64_t kLarge = platform::kParallelBytes;

// The distinct threads that ran a loop of 64 iterations, each iteration once;
// -1 when one ran more or less often.
int threadsOfALoop() {
  std::vector<std::thread::id> runners(64);
  std::vector<std::atomic<int>> runs(64);
  platform::parallelFor(0, 64, kLarge, [&](int64_t i) {
    runners[std::size_t(i)] = std::this_thread::get_id();
    runs[std::size_t(i)].fetch_add(1);
  });
  for (const auto& r : runs) {
    if (r.load() != 1) return -1;
  }
  std::sort(runners.begin(), runners.end());
  return int(std::unique(runners.begin(), runners.end()) - runners.begin());
}

// In a child of fork, whose team starts with no thread: 200 loops while
// every thread is refused cost one refusal, and one more for each time the
// team waits between tries that has passed since.
TEST(ThreadStart, AfterARefusalTheTeamWaitsAWhileBeforeItTriesAgain) {
  int status = 0;
  const std::string wrong = testsupport::reportOfChild([] {
    std::string wrong;
    testsupport::withThreads(4, [&] {
      // Its thread is started before every start is refused.
      std::atomic<int> loopNow{0};
      const testsupport::Deadline loops(std::chrono::seconds(40), [&] {
        return "loop " + std::to_string(loopNow.load()) + " of the child's";
      });
      gRefuse = true;
      const auto start = std::chrono::steady_clock::now();
      for (int loop = 0; loop < 200; ++loop) {
        loopNow = loop;
        if (threadsOfALoop() != 1) wrong += "loop " + std::to_string(loop) + " did not run whole on its own thread. ";
      }
      const auto elapsed = std::chrono::steady_clock::now() - start;
      gRefuse = false;
      const int allowed = 1 + int(elapsed / platform::detail::kThreadRetry);
      if (gRefused.load() < 1 || gRefused.load() > allowed) {
        wrong += std::to_string(gRefused.load()) + " refused starts, where one and " + std::to_string(allowed - 1) +
                 " tries again were due. ";
      }
      // Once the cap is gone, the first loop after the wait starts them all
      // (as many as the cores leave room for).
      std::this_thread::sleep_for(platform::detail::kThreadRetry);
      cpu_set_t cores;
      const int expected = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? std::min(4, CPU_COUNT(&cores)) : 4;
      const bool saved = platform::detail::setOwnBlocksOnly(true);
      loopNow = 200;
      const int threads = threadsOfALoop();
      platform::detail::setOwnBlocksOnly(saved);
      if (threads != expected) {
        wrong += "after the cap, a loop ran on " + std::to_string(threads) + " threads, not " +
                 std::to_string(expected) + ". ";
      }
    });
    return wrong;
  }, std::chrono::seconds(60), status);
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(wrong, "");
}

}  // namespace
