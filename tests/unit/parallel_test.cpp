// The library's parallel loops: every iteration once, in contiguous blocks
// of nearly equal length, one per thread of the team the caller's OpenMP
// setting asks for; small loops, loops inside loops and loops of a caller that
// is itself in a parallel region on the calling thread; loops of several host
// threads at once; helpers that end when idle, take the host's faults and
// the process's cores; a child of fork. And the block-parallel copy.

#include <gtest/gtest.h>
#include <omp.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#include "tests/support/deadline.h"
#include "tests/support/frames.h"
#include "tests/support/page_opener.h"
#include "tests/support/team.h"

namespace {

constexpr int64_t kLarge = platform::kParallelBytes;  // bytes per iteration that always ask for a team

// The thread that ran each iteration of a loop over [0, count).
std::vector<std::thread::id> runnersOf(int64_t count, int64_t bytesPerIteration) {
  std::vector<std::thread::id> runners(static_cast<std::size_t>(count));
  platform::parallelFor(0, count, bytesPerIteration,
                        [&](int64_t i) { runners[static_cast<std::size_t>(i)] = std::this_thread::get_id(); });
  return runners;
}

// The lengths of the runs of equal entries, in order.
std::vector<int64_t> runLengths(const std::vector<std::thread::id>& runners) {
  std::vector<int64_t> lengths;
  for (std::size_t i = 0; i < runners.size(); ++i) {
    if (i == 0 || runners[i] != runners[i - 1]) lengths.push_back(0);
    ++lengths.back();
  }
  return lengths;
}

// Every block on its own thread, as the test hook asks; a team asked for
// fewer threads than an earlier one had takes that many.
TEST(ParallelFor, ContiguousNearlyEqualBlocksOnePerThread) {
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  for (int threads : {2, 8, 3}) {
    for (int64_t count : {2, 3, 7, 8, 9, 1000, 1001}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " iterations");
      std::vector<std::thread::id> runners;
      testsupport::withTeam(threads, [&] { runners = runnersOf(count, kLarge); });
      const std::vector<int64_t> lengths = runLengths(runners);
      // Each thread once: no thread comes back after another took over.
      std::map<std::thread::id, int> blocks;
      for (std::size_t i = 0; i < runners.size(); ++i) {
        if (i == 0 || runners[i] != runners[i - 1]) ++blocks[runners[i]];
      }
      for (const auto& [id, n] : blocks) EXPECT_EQ(n, 1);
      EXPECT_EQ(int64_t(lengths.size()), std::min<int64_t>(threads, count));
      // The first block is the caller's; lengths differ by one at most, longer first.
      EXPECT_EQ(runners.front(), std::this_thread::get_id());
      const int64_t base = count / threads;
      for (std::size_t b = 0; b < lengths.size(); ++b) {
        EXPECT_EQ(lengths[b], base + (int64_t(b) < count % threads ? 1 : 0)) << "block " << b;
      }
    }
  }
  platform::detail::setOwnBlocksOnly(saved);
}

// On a busy machine a free thread runs the parts of blocks that late helpers
// have not started: whoever runs a part, it runs whole, once, with the bounds
// it always has.
TEST(ParallelFor, EveryBlockRunsWholeOnOneThreadOnABusyMachine) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i) {
    spinners.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  constexpr int kThreads = 4, kParts = platform::detail::kParts;
  // 1001 = 251 + 3 x 250, and 251 = 3 x 32 + 5 x 31, 250 = 2 x 32 + 6 x 31.
  constexpr int64_t kCount = 1001;
  const int64_t partLengths[kThreads][kParts] = {{32, 32, 32, 31, 31, 31, 31, 31},
                                                 {32, 32, 31, 31, 31, 31, 31, 31},
                                                 {32, 32, 31, 31, 31, 31, 31, 31},
                                                 {32, 32, 31, 31, 31, 31, 31, 31}};
  int wrong = 0;
  testsupport::withThreads(kThreads, [&] {
    for (int loop = 0; loop < 300; ++loop) {
      std::vector<std::thread::id> runners(kCount);
      std::vector<std::atomic<int>> runs(kCount);
      platform::parallelFor(0, kCount, kLarge, [&](int64_t i) {
        runners[std::size_t(i)] = std::this_thread::get_id();
        runs[std::size_t(i)].fetch_add(1);
      });
      int64_t first = 0;
      for (const auto& block : partLengths) {
        for (int64_t length : block) {
          for (int64_t i = first; i < first + length; ++i) {
            if (runs[std::size_t(i)].load() != 1 || runners[std::size_t(i)] != runners[std::size_t(first)]) ++wrong;
          }
          first += length;
        }
      }
      if (runners.front() != std::this_thread::get_id()) ++wrong;
    }
  });
  stop = true;
  for (auto& t : spinners) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(ParallelFor, RunsOnTheCallingThreadWhenATeamCannotPay) {
  const bool saved = platform::detail::setTeamForEveryLoop(false);
  const std::thread::id caller = std::this_thread::get_id();
  const auto allOnCaller = [&](const std::vector<std::thread::id>& runners) {
    for (const auto& r : runners) {
      if (r != caller) return false;
    }
    return true;
  };
  testsupport::withThreads(8, [&] {
    // Below the byte threshold; a single iteration.
    EXPECT_TRUE(allOnCaller(runnersOf(100, platform::kParallelBytes / 100 - 1)));
    EXPECT_TRUE(allOnCaller(runnersOf(1, kLarge)));
    // Inside a parallel region of the caller's own.
    std::vector<std::thread::id> inside;
#pragma omp parallel num_threads(2)
    {
#pragma omp master
      inside = runnersOf(16, kLarge);
    }
    EXPECT_TRUE(allOnCaller(inside));
  });
  testsupport::withThreads(1, [&] { EXPECT_TRUE(allOnCaller(runnersOf(16, kLarge))); });
  platform::detail::setTeamForEveryLoop(saved);
}

// A loop started from a body, on a helper or on the caller, runs where it is
// rather than wait for the team it is part of. Every helper runs its own
// block, so that each starts loops of its own.
TEST(ParallelFor, ALoopInsideALoopRunsOnTheThreadOfItsBody) {
  constexpr int64_t kOuter = 64, kInner = 8;
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  for (int threads : {2, 4}) {
    std::vector<int> sums(kOuter * kInner, 0);
    testsupport::withThreads(threads, [&] {
      platform::parallelFor(0, kOuter, kLarge, [&](int64_t outer) {
        const std::thread::id body = std::this_thread::get_id();
        bool sameThread = true;
        platform::parallelFor(0, kInner, kLarge, [&](int64_t inner) {
          sameThread = sameThread && std::this_thread::get_id() == body;
          sums[std::size_t(outer * kInner + inner)] = int(outer * kInner + inner);
        });
        EXPECT_TRUE(sameThread);
      });
    });
    for (int i = 0; i < kOuter * kInner; ++i) EXPECT_EQ(sums[std::size_t(i)], i) << threads << " threads";
  }
  platform::detail::setOwnBlocksOnly(saved);
}

TEST(ParallelFor, LeavesTheCallersSettingsAsTheyWere) {
  testsupport::withThreads(3, [&] {
    const int dynamic = omp_get_dynamic();
    runnersOf(100, kLarge);
    EXPECT_EQ(omp_get_max_threads(), 3);
    EXPECT_EQ(omp_get_dynamic(), dynamic);
    EXPECT_FALSE(omp_in_parallel());
  });
}

// Host threads with their own team sizes, at once, each loop complete.
TEST(ParallelFor, LoopsOfSeveralHostThreadsAtOnce) {
  constexpr int kHostThreads = 4, kLoops = 200;
  std::atomic<int> wrong{0};
  std::vector<std::thread> hostThreads;
  for (int c = 0; c < kHostThreads; ++c) {
    hostThreads.emplace_back([&, c] {
      omp_set_num_threads(c + 2);
      std::vector<int64_t> values(257);
      for (int loop = 0; loop < kLoops; ++loop) {
        platform::parallelFor(0, 257, kLarge, [&](int64_t i) { values[std::size_t(i)] = i * loop + c; });
        for (int64_t i = 0; i < 257; ++i) {
          if (values[std::size_t(i)] != i * loop + c) ++wrong;
        }
      }
    });
  }
  for (auto& t : hostThreads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A host thread's loop starts and ends while another host thread's loop is
// still inside a body: loops never wait for each other's turn, and the
// helpers serve both at once. With every block on its own thread the second
// loop ends only if the helpers ran their blocks of it while the first was
// still running; loops that took turns would never end.
TEST(ParallelFor, AHostThreadsLoopRunsWhileAnothersIsInsideItsBody) {
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  std::atomic<bool> firstInside{false}, secondEnded{false};
  std::thread first([&] {
    testsupport::withThreads(4, [&] {
      platform::parallelFor(0, 4, kLarge, [&](int64_t i) {
        if (i != 0) return;
        firstInside = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!secondEnded.load() && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      });
    });
  });
  while (!firstInside.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  std::vector<std::thread::id> runners;
  testsupport::endsWithin(std::chrono::seconds(5), "a loop while another host thread's loop ran", [&] {
    testsupport::withThreads(4, [&] { runners = runnersOf(64, kLarge); });
  });
  secondEnded = true;
  first.join();
  platform::detail::setOwnBlocksOnly(saved);
  std::sort(runners.begin(), runners.end());
  EXPECT_EQ(std::unique(runners.begin(), runners.end()) - runners.begin(), 4);
}

// While several host calls are inside the library, each loop leaves a core to
// every other call.
TEST(ParallelFor, LoopsLeaveACoreToEachOtherHostCall) {
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  const auto threadsRunning = [] {
    std::vector<std::thread::id> runners = runnersOf(64, kLarge);
    std::sort(runners.begin(), runners.end());
    return std::unique(runners.begin(), runners.end()) - runners.begin();
  };
  testsupport::withThreads(4, [&] {
    const platform::HostCall mine;
    EXPECT_EQ(threadsRunning(), 4);
    {
      const platform::HostCall another, aThird;
      EXPECT_EQ(threadsRunning(), 2);
    }
    EXPECT_EQ(threadsRunning(), 4);
  });
  platform::detail::setOwnBlocksOnly(saved);
}

// The team's threads, as the kernel lists them: qov-team is their name.
std::vector<pid_t> helperThreads() {
  std::vector<pid_t> helpers;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "qov-team") helpers.push_back(pid_t(std::stoi(task.path().filename().string())));
  }
  return helpers;
}

// A signal the host sends to its process must land on a thread of the
// host's, never on one of the team's; a fault that a helper's own instruction
// raises must reach the host's handler, as on the host's threads (blocked, it
// would end the process). A host's thread list shows whose they are.
TEST(ParallelFor, HelpersTakeOnlyTheirOwnFaultsAndCarryAName) {
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  testsupport::withThreads(4, [&] { runnersOf(64, kLarge); });
  platform::detail::setOwnBlocksOnly(saved);
  const std::vector<pid_t> helpers = helperThreads();
  EXPECT_GE(helpers.size(), 3u);
  for (const pid_t helper : helpers) {
    std::ifstream status("/proc/self/task/" + std::to_string(helper) + "/status");
    uint64_t blocked = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    // The standard signals a process may block (all but SIGKILL and SIGSTOP).
    for (int signal = 1; signal < 32; ++signal) {
      if (signal == SIGKILL || signal == SIGSTOP) continue;
      const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
                         signal == SIGTRAP || signal == SIGSYS;
      EXPECT_EQ(bool(blocked >> (signal - 1) & 1), !fault)
          << "signal " << signal << (fault ? " blocked on" : " reaches") << " helper " << helper;
    }
  }
}

// A host whose pages are write-protected until its SIGSEGV handler opens them
// (a write barrier, a buffer committed lazily): the loop's writes fault on
// every thread of the team, the handler opens each page, and the loop ends.
TEST(ParallelFor, AFaultOnAHelperReachesTheHostsHandler) {
  constexpr int kPages = 64, kThreads = 4;
  const long page = ::sysconf(_SC_PAGESIZE);
  void* room = ::mmap(nullptr, std::size_t(kPages * page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(room, MAP_FAILED);
  auto* pages = static_cast<volatile uint8_t*>(room);
  {
    const testsupport::PageOpener opener;
    ASSERT_TRUE(opener.installed());
    const bool savedOwn = platform::detail::setOwnBlocksOnly(true);
    testsupport::withThreads(kThreads, [&] {
      platform::parallelFor(0, kPages, kLarge, [&](int64_t i) { pages[i * page] = uint8_t(i + 1); });
    });
    platform::detail::setOwnBlocksOnly(savedOwn);
    EXPECT_EQ(opener.faults(), kPages);
    EXPECT_EQ(opener.faultsOnOtherThreads(), kPages - kPages / kThreads) << "faults taken on the helpers";
  }
  for (int i = 0; i < kPages; ++i) EXPECT_EQ(pages[i * page], uint8_t(i + 1));
  ::munmap(room, std::size_t(kPages * page));
}

// A host thread pinned to one core, in SCHED_IDLE and at a higher nice value
// starts the team: its helpers still run on every core of the process, in the
// process's scheduling class at its nice value, or another host thread's
// frames would crawl on one core. In a child of fork, whose team starts with
// none: the starter is not the child's first thread, whose settings are the
// process's.
TEST(ParallelFor, ForkChildsHelpersTakeTheCoresAndClassOfTheProcessWhoeverStartsThem) {
  cpu_set_t process;
  ASSERT_EQ(::sched_getaffinity(0, sizeof process, &process), 0);
  int firstCore = 0;
  while (!CPU_ISSET(firstCore, &process)) ++firstCore;
  // Raising a thread's priority back above a starter's needs the power to.
  const bool mayRaise = ::geteuid() == 0;
  int status = 0;
  const std::string wrong = testsupport::reportOfChild([&] {
    std::string wrong;
    std::thread starter([&] {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(firstCore, &one);
      const sched_param idle{};
      if (::sched_setaffinity(0, sizeof one, &one) != 0 ||
          ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) != 0 ||
          ::setpriority(PRIO_PROCESS, 0, 10) != 0) {
        wrong += "the starter could not be pinned, idled and niced. ";
      }
      omp_set_num_threads(4);
      platform::detail::setOwnBlocksOnly(true);
      runnersOf(64, kLarge);
    });
    starter.join();
    const std::vector<pid_t> helpers = helperThreads();
    if (helpers.size() < 3) wrong += "fewer than 3 helpers. ";
    for (const pid_t helper : helpers) {
      const std::string who = "helper " + std::to_string(helper);
      cpu_set_t cores;
      if (::sched_getaffinity(helper, sizeof cores, &cores) != 0 || !CPU_EQUAL(&cores, &process)) {
        wrong += who + " runs on " + std::to_string(CPU_COUNT(&cores)) + " of the process's " +
                 std::to_string(CPU_COUNT(&process)) + " cores. ";
      }
      if (mayRaise && ::sched_getscheduler(helper) != SCHED_OTHER) wrong += who + " is not in SCHED_OTHER. ";
      if (mayRaise && ::getpriority(PRIO_PROCESS, id_t(helper)) != ::getpriority(PRIO_PROCESS, id_t(::getpid()))) {
        wrong += who + " has the starter's nice value. ";
      }
    }
    return wrong;
  }, std::chrono::seconds(5), status);
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(wrong, "");
}

int threadsOfTheProcess() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Helpers that have had no loop for the idle time end, and the next loop
// starts them again: with every block on its own thread, a helper that had
// gone and was not started anew would hold the loop up for good, so each loop
// runs under a time limit.
TEST(ParallelFor, IdleHelpersEndAndTheNextLoopStartsThemAgain) {
  const auto savedIdle = platform::detail::setIdleTime(std::chrono::milliseconds(50));
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  // The threads of the process while the loop's 4 threads are all inside it:
  // after the loop, helpers with so short an idle time may already have ended.
  int withHelpers = 0;
  const auto threadsRunning = [&] {
    std::vector<std::thread::id> runners(4);
    std::atomic<int> inside{0};
    testsupport::endsWithin(std::chrono::seconds(5), "a loop on 4 threads", [&] {
      testsupport::withThreads(4, [&] {
        platform::parallelFor(0, 4, kLarge, [&](int64_t i) {
          runners[std::size_t(i)] = std::this_thread::get_id();
          inside.fetch_add(1);
          while (inside.load() < 4) std::this_thread::yield();
          if (i == 0) withHelpers = threadsOfTheProcess();
        });
      });
    });
    std::sort(runners.begin(), runners.end());
    return std::unique(runners.begin(), runners.end()) - runners.begin();
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The loop wakes every helper, which then sleeps with the short idle time.
    EXPECT_EQ(threadsRunning(), 4);
    const auto start = std::chrono::steady_clock::now();
    while (threadsOfTheProcess() > withHelpers - 3 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LE(threadsOfTheProcess(), withHelpers - 3);
  }
  EXPECT_EQ(threadsRunning(), 4);
  platform::detail::setOwnBlocksOnly(saved);
  platform::detail::setIdleTime(savedIdle);
}

// The parent's team does not exist in a child of fork, and another thread of
// the parent may have been inside a loop, in the team's turn, when it forked:
// the child gets a team of its own. The parent forks once each of the 4
// threads of the other thread's loop is inside its body: none is still
// starting, which could leave the sanitizer's allocator locked in the child.
// With every block on its own thread, in the child too, the child's loop runs
// on 4 threads, or never ends where the old team's turn or helpers are taken
// for its own.
TEST(ParallelFor, AChildOfForkRunsLoopsOnATeamOfItsOwn) {
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  std::atomic<int> inside{0};
  std::atomic<bool> forked{false};
  std::thread other([&] {
    testsupport::withThreads(4, [&] {
      platform::parallelFor(0, 64, kLarge, [&](int64_t) {
        inside.fetch_add(1);
        while (!forked.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
      });
    });
  });
  while (inside.load() < 4) std::this_thread::sleep_for(std::chrono::microseconds(100));
  const pid_t child = ::fork();
  if (child == 0) {
    omp_set_num_threads(4);
    std::vector<std::thread::id> runners = runnersOf(64, kLarge);
    const bool everyIteration = std::count(runners.begin(), runners.end(), std::thread::id{}) == 0;
    std::sort(runners.begin(), runners.end());
    ::_exit(everyIteration && std::unique(runners.begin(), runners.end()) - runners.begin() == 4 ? 0 : 1);
  }
  forked = true;
  other.join();
  platform::detail::setOwnBlocksOnly(saved);
  ASSERT_GE(child, 0);
  const int status = testsupport::waitWithin(child, std::chrono::seconds(5));
  if (status == -1) {
    ADD_FAILURE() << "the child's loop had not ended after 5 s";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's loop did not run whole on 4 threads";
  }
}

TEST(ParallelCopy, EqualsMemcpyIntoEveryDestination) {
  constexpr std::size_t kBlock = std::size_t{1} << 19;
  std::mt19937 random(7);
  for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 12345}) {
    std::vector<uint8_t> source(bytes);
    for (auto& b : source) b = static_cast<uint8_t>(random());
    for (int threads : {1, 3, 8}) {
      for (int count : {1, 4}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(threads) + " threads, " +
                     std::to_string(count) + " destinations");
        std::vector<testsupport::GuardedImage> images;
        for (int i = 0; i < count; ++i) images.emplace_back(static_cast<int>(bytes), 1, 1, 0x33);
        std::vector<void*> destinations;
        for (auto& image : images) destinations.push_back(image.data());
        testsupport::withThreads(threads, [&] { platform::parallelCopy(source.data(), destinations.data(), count, bytes); });
        for (const auto& image : images) {
          EXPECT_EQ(image.bytes(), source);
          EXPECT_TRUE(image.guardsIntact());
        }
      }
    }
  }
}

}  // namespace
