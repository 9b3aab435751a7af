// A host that forks while another of its threads is inside a library, and
// then uses the library in the child: the child has only the thread that
// forked, so nothing another thread held at that moment (a table half built,
// the team in a loop, the message log in a message) may make the child wait.
// In each child of these tests an instantiate, a failure message and a first
// frame must answer before a deadline.
//
// The moments are chosen, not left to the scheduler: the other thread is
// held by a signal where it stands, at points spread over the CPU time of its
// first instantiate and first frames, or while its message waits to be
// written to a full pipe.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <omp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/deadline.h"
#include "tests/support/frames.h"
#include "tests/support/session.h"
#include "tests/support/shipped.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Large enough that the frames' loops go to the team, of a few threads
// (children run beside their parent's threads).
constexpr uint32_t kWidth = 192, kHeight = 108;
constexpr int kTeam = 4;
constexpr unsigned kChildSeconds = 30;

// What a child reports in its exit status.
enum ChildStatus { kAnswered = 0, kInstantiateFailed = 1, kMessageCallWrong = 2, kFrameFailed = 3 };

// In the child: the calls a host makes first, each of which must answer.
[[noreturn]] void useInChild(const testhost::Plugin& plugin) {
  // A child that waits for good ends on the alarm, which the parent sees.
  ::alarm(kChildSeconds);
  // Its messages are not the test's, and the parent's standard error may be
  // a full pipe.
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull >= 0) ::dup2(devNull, 2);
  void* instance = plugin.instantiate(kWidth, kHeight, shell::kBitDepth32);
  void* unfed = plugin.instantiate(kWidth, kHeight, shell::kBitDepth32);
  if (instance == nullptr || unfed == nullptr) ::_exit(kInstantiateFailed);
  // Before any frame, code 16 fails with its message.
  if (plugin.callPointer(shell::kGetInputStatus, nullptr, unfed).u32 != shell::kFailure) ::_exit(kMessageCallWrong);
  testsupport::Frame frame = testsupport::noise(std::size_t(kWidth) * kHeight * 4, 1);
  if (plugin.processFrame(instance, frame.data()) != 0) ::_exit(kFrameFailed);
  ::_exit(kAnswered);
}

pid_t forkAndUse(const testhost::Plugin& plugin) {
  const pid_t child = ::fork();
  if (child == 0) useInChild(plugin);
  return child;
}

// Waits for the child; "" when it answered, else what went wrong.
std::string outcome(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "waitpid failed";
  if (WIFSIGNALED(status)) {
    return WTERMSIG(status) == SIGALRM ? "hung" : "ended by signal " + std::to_string(WTERMSIG(status));
  }
  switch (WEXITSTATUS(status)) {
    case kAnswered: return "";
    case kInstantiateFailed: return "instantiate failed";
    case kMessageCallWrong: return "code 16 before any frame did not fail";
    case kFrameFailed: return "the first frame failed";
    default: return "exit status " + std::to_string(WEXITSTATUS(status));
  }
}

pid_t threadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Holding a thread where it stands: a signal whose handler waits until it is
// let go. It lets go by itself after a while: the thread may hold a lock of
// the C library's that fork needs, and the fork then happens a moment later.
std::atomic<bool> gHeld{false};
std::atomic<bool> gLetGo{false};

void holdHere(int) {
  gHeld.store(true);
  timespec start{}, now{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const timespec pause{0, 100000};
  do {
    ::nanosleep(&pause, nullptr);
    ::clock_gettime(CLOCK_MONOTONIC, &now);
  } while (!gLetGo.load() && (now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 300000000L);
  gHeld.store(false);
}

class HoldingSignal {
 public:
  HoldingSignal() {
    struct sigaction action{};
    action.sa_handler = holdHere;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &saved_);
  }
  ~HoldingSignal() { ::sigaction(SIGUSR1, &saved_, nullptr); }
  HoldingSignal(const HoldingSignal&) = delete;
  HoldingSignal& operator=(const HoldingSignal&) = delete;

 private:
  struct sigaction saved_{};
};

double cpuMilliseconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Points in the other thread's CPU time: its first instantiate (where the
// libraries build what they build once) and its first frames.
constexpr double kMoments[] = {0.0, 0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 8.0, 12.0, 30.0};

// One shipped library a test, so that they run side by side.
class Fork : public ::testing::TestWithParam<std::string> {};

TEST_P(Fork, ChildrenOfForksDuringTheFirstInstantiateAndFramesAnswer) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizer's allocator keeps its locks across fork: a child of a fork
  // while the held thread allocates waits for them for good.
  GTEST_SKIP() << "the sanitizer's allocator is not safe across fork";
#endif
  const HoldingSignal holding;
  testsupport::withThreads(kTeam, [&] {
    for (const double moment : kMoments) {
      SCOPED_TRACE(std::to_string(moment) + " ms of the other thread's CPU time");
      const testsupport::Deadline frames(std::chrono::seconds(60), [moment] {
        return "the other thread's frames, forked at " + std::to_string(moment) + " ms of its CPU time,";
      });
      // A fresh copy each time: its first instantiate is the library's first.
      const testhost::Plugin plugin(GetParam());
      std::atomic<pid_t> tid{0};
      std::atomic<bool> stop{false};
      std::thread host([&] {
        tid = threadId();
        omp_set_num_threads(kTeam);
        void* instance = plugin.instantiate(kWidth, kHeight, shell::kBitDepth32);
        testsupport::Frame frame = testsupport::noise(std::size_t(kWidth) * kHeight * 4, 2);
        while (!stop.load() && instance != nullptr) plugin.processFrame(instance, frame.data());
        if (instance != nullptr) plugin.deInstantiate(instance);
      });
      clockid_t clock{};
      const bool timed = ::pthread_getcpuclockid(host.native_handle(), &clock) == 0;
      while (tid.load() == 0) std::this_thread::yield();
      const auto deadline = Clock::now() + std::chrono::seconds(10);
      while (timed && cpuMilliseconds(clock) < moment && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      gLetGo = false;
      ::syscall(SYS_tgkill, ::getpid(), tid.load(), SIGUSR1);
      while (!gHeld.load() && Clock::now() < deadline) std::this_thread::yield();
      const pid_t child = forkAndUse(plugin);
      gLetGo = true;
      stop = true;
      host.join();
      EXPECT_TRUE(timed);
      EXPECT_GT(child, 0);
      if (child > 0) {
        EXPECT_EQ(outcome(child), "");
      }
    }
  });
}

// Which system call a thread of this process is in, by number; -1 when it
// runs.
long systemCallOf(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string first;
  file >> first;
  return first == "running" || first.empty() ? -1 : std::stol(first);
}

TEST_P(Fork, ChildOfAForkDuringAMessageAnswers) {
  const testhost::Plugin plugin(GetParam());
  void* unfed = plugin.instantiate(kWidth, kHeight, shell::kBitDepth32);
  ASSERT_NE(unfed, nullptr);
  // Standard error into a full pipe: the other thread's message waits in
  // its write, in the middle of the message log.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
  for (const std::size_t size : {std::size_t{4096}, std::size_t{1}}) {
    const std::string block(size, 'x');
    while (::write(pipeFds[1], block.data(), block.size()) > 0) {
    }
  }
  ::fcntl(pipeFds[1], F_SETFL, 0);
  std::fflush(stderr);
  const int savedStderr = ::dup(2);
  ::dup2(pipeFds[1], 2);
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  const testsupport::Deadline message(std::chrono::seconds(60), [] { return std::string("the message of code 16"); });
  std::thread host([&] {
    tid = threadId();
    plugin.callPointer(shell::kGetInputStatus, nullptr, unfed);
    done = true;
  });
  while (tid.load() == 0) std::this_thread::yield();
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (systemCallOf(tid.load()) != SYS_write && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
  const bool waiting = systemCallOf(tid.load()) == SYS_write;
  const pid_t child = forkAndUse(plugin);
  // Drain the pipe, so that the message goes through and the thread ends.
  ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  std::vector<char> sink(65536);
  while (!done.load()) {
    if (::read(pipeFds[0], sink.data(), sink.size()) <= 0) std::this_thread::sleep_for(milliseconds(1));
  }
  host.join();
  ::dup2(savedStderr, 2);
  ::close(savedStderr);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  plugin.deInstantiate(unfed);
  EXPECT_TRUE(waiting) << "the message never waited in its write";
  ASSERT_GT(child, 0);
  EXPECT_EQ(outcome(child), "");
}

INSTANTIATE_TEST_SUITE_P(Shipped, Fork, ::testing::ValuesIn(testsupport::shippedDeliverables()),
                         [](const auto& info) { return std::filesystem::path(info.param).stem().string(); });

}  // namespace
