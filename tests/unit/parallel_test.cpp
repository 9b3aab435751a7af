// The library's parallel loops: every iteration once, in contiguous blocks
// of nearly equal length, one per thread of the team the caller's OpenMP
// setting asks for; small loops, loops inside loops and loops of a caller that
// is itself in a parallel region on the calling thread; loops of several host
// threads at once; helpers that end when idle, leave the host's signals to
// its threads but take its faults, and run on the cores of the threads that
// call; a child of fork. And the block-parallel copy.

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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#include "tests/support/deadline.h"
#include "tests/support/frames.h"
#include "tests/support/page_opener.h"
#include "tests/support/team.h"

namespace {

constexpr int64_t kLarge = platform::kParallelBytes;  // bytes per iteration that always ask for a team

// Generous beside what the loops under it take on a busy machine; a fault of
// the team that holds one up fails the test within it, naming the loop.
constexpr std::chrono::seconds kLimit{30};

// The threads a loop that asks for `asked` runs on: no more than the cores
// the process may run on (those of its callers), on a machine of any size.
int teamOf(int asked) {
  cpu_set_t cores;
  return ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? std::min(asked, CPU_COUNT(&cores)) : asked;
}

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
      const std::string loop = "a loop of " + std::to_string(count) + " on " + std::to_string(threads) + " threads";
      testsupport::endsWithin(kLimit, loop, [&] {
        testsupport::withTeam(threads, [&] { runners = runnersOf(count, kLarge); });
      });
      const std::vector<int64_t> lengths = runLengths(runners);
      // Each thread once: no thread comes back after another took over.
      std::map<std::thread::id, int> blocks;
      for (std::size_t i = 0; i < runners.size(); ++i) {
        if (i == 0 || runners[i] != runners[i - 1]) ++blocks[runners[i]];
      }
      for (const auto& [id, n] : blocks) EXPECT_EQ(n, 1);
      const int team = teamOf(threads);
      EXPECT_EQ(int64_t(lengths.size()), std::min<int64_t>(team, count));
      // The first block is the caller's; lengths differ by one at most, longer first.
      EXPECT_EQ(runners.front(), std::this_thread::get_id());
      const int64_t base = count / team;
      for (std::size_t b = 0; b < lengths.size(); ++b) {
        EXPECT_EQ(lengths[b], base + (int64_t(b) < count % team ? 1 : 0)) << "block " << b;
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
  std::atomic<int> loopNow{0};
  const testsupport::Deadline loops(std::chrono::seconds(60), [&] {
    return "loop " + std::to_string(loopNow.load()) + " of 300 beside busy threads";
  });
  testsupport::withThreads(kThreads, [&] {
    for (int loop = 0; loop < 300; ++loop) {
      loopNow = loop;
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
  testsupport::endsWithin(kLimit, "loops too small for a team, or inside a parallel region", [&] {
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
  });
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
    testsupport::endsWithin(kLimit, "loops inside a loop on " + std::to_string(threads) + " threads", [&] {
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
    });
    for (int i = 0; i < kOuter * kInner; ++i) EXPECT_EQ(sums[std::size_t(i)], i) << threads << " threads";
  }
  platform::detail::setOwnBlocksOnly(saved);
}

TEST(ParallelFor, LeavesTheCallersSettingsAsTheyWere) {
  testsupport::withThreads(3, [&] {
    const int dynamic = omp_get_dynamic();
    testsupport::endsWithin(kLimit, "a loop of 100 on 3 threads", [] { runnersOf(100, kLarge); });
    EXPECT_EQ(omp_get_max_threads(), 3);
    EXPECT_EQ(omp_get_dynamic(), dynamic);
    EXPECT_FALSE(omp_in_parallel());
  });
}

// Host threads with their own team sizes, at once, each loop complete.
TEST(ParallelFor, LoopsOfSeveralHostThreadsAtOnce) {
  constexpr int kHostThreads = 4, kLoops = 200;
  std::atomic<int> wrong{0};
  std::atomic<int> loopsRun[kHostThreads] = {};
  const auto progress = [&] {
    std::string text = "loops of 200 of 4 host threads at once (run so far:";
    for (const auto& run : loopsRun) text.append(" ").append(std::to_string(run.load()));
    return text.append(")");
  };
  testsupport::endsWithin(kLimit, progress, [&] {
    std::vector<std::thread> hostThreads;
    for (int c = 0; c < kHostThreads; ++c) {
      hostThreads.emplace_back([&, c] {
        omp_set_num_threads(c + 2);
        std::vector<int64_t> values(257);
        for (int loop = 0; loop < kLoops; ++loop) {
          platform::parallelFor(0, 257, kLarge, [&](int64_t i) { values[std::size_t(i)] = i * loop + c; });
          loopsRun[c].fetch_add(1);
          for (int64_t i = 0; i < 257; ++i) {
            if (values[std::size_t(i)] != i * loop + c) ++wrong;
          }
        }
      });
    }
    for (auto& t : hostThreads) t.join();
  });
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
  std::vector<std::thread::id> runners;
  testsupport::endsWithin(kLimit, "the loop of the host thread that waits inside its body", [&] {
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
    testsupport::endsWithin(std::chrono::seconds(5), "a loop while another host thread's loop ran", [&] {
      testsupport::withThreads(4, [&] { runners = runnersOf(64, kLarge); });
    });
    secondEnded = true;
    first.join();
  });
  platform::detail::setOwnBlocksOnly(saved);
  std::sort(runners.begin(), runners.end());
  EXPECT_EQ(std::unique(runners.begin(), runners.end()) - runners.begin(), teamOf(4));
}

// No host thread's loops come first for every helper in every round: each
// round starts at another of the loops running, and each helper at another
// than the helper before it. A host thread holds the helpers inside its loop
// while two others post theirs, A's first; once they are let go, each helper
// runs its own block of both (a loop of one iteration a thread). A team whose
// rounds all start at the first loop runs A's block first every time; here
// some helper runs B's first.
// (Rounds whose count differs from one try to the next: a few loops more or
// less in between.)
TEST(ParallelFor, HelpersRoundsDoNotAlwaysStartAtTheSameLoop) {
  cpu_set_t cores;
  ASSERT_EQ(::sched_getaffinity(0, sizeof cores, &cores), 0);
  const int helpers = std::min(4, CPU_COUNT(&cores)) - 1;
  if (helpers < 1) GTEST_SKIP() << "one core: no helper";
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  std::mt19937 random{11};
  int bFirst = 0, tries = 0;
  testsupport::endsWithin(std::chrono::seconds(60), "rounds over three host threads' loops", [&] {
    for (; tries < 50 && bFirst == 0; ++tries) {
      testsupport::withThreads(4, [&] {
        for (int extra = int(random() % 3); extra > 0; --extra) runnersOf(4, kLarge);
      });
      std::atomic<int> helpersHeld{0}, ownersIn{0}, next{0};
      std::atomic<bool> release{false};
      const int threads = helpers + 1;
      std::vector<int> orderA(std::size_t(threads), -1), orderB(std::size_t(threads), -1);
      const auto loopOf = [&](std::vector<int>& order) {
        return std::thread([&] {
          testsupport::withThreads(4, [&] {
            platform::parallelFor(0, threads, kLarge, [&](int64_t i) {
              order[std::size_t(i)] = next.fetch_add(1);
              if (i == 0) ownersIn.fetch_add(1);
            });
          });
        });
      };
      std::thread holder([&] {
        testsupport::withThreads(4, [&] {
          platform::parallelFor(0, threads, kLarge, [&](int64_t i) {
            if (i != 0) helpersHeld.fetch_add(1);
            while (!release.load()) std::this_thread::yield();
          });
        });
      });
      while (helpersHeld.load() < helpers) std::this_thread::yield();
      std::thread a = loopOf(orderA);
      while (ownersIn.load() < 1) std::this_thread::yield();
      std::thread b = loopOf(orderB);
      while (ownersIn.load() < 2) std::this_thread::yield();
      release = true;
      holder.join();
      a.join();
      b.join();
      for (int i = 1; i <= helpers; ++i) bFirst += orderB[std::size_t(i)] < orderA[std::size_t(i)];
    }
  });
  platform::detail::setOwnBlocksOnly(saved);
  EXPECT_GT(bFirst, 0) << "in " << tries << " tries, every helper ran the first loop posted first";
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
  testsupport::endsWithin(kLimit, "loops of 64 on 4 threads beside other host calls", [&] {
    testsupport::withThreads(4, [&] {
      const platform::HostCall mine;
      const int team = teamOf(4);
      EXPECT_EQ(threadsRunning(), team);
      {
        const platform::HostCall another, aThird;
        EXPECT_EQ(threadsRunning(), std::max(1, team - 2));
      }
      EXPECT_EQ(threadsRunning(), team);
    });
  });
  platform::detail::setOwnBlocksOnly(saved);
}

// The threads of the process, as the kernel lists them.
std::set<pid_t> threadsOfTheProcess() {
  std::set<pid_t> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    threads.insert(pid_t(std::stoi(task.path().filename().string())));
  }
  return threads;
}

// The thread whose handler ran for each signal.
std::atomic<pid_t> gHandledOn[_NSIG];

// A signal a host sends to its process lands on a thread of the host's,
// never on one of the team's, whose threads a host's thread list shows by
// name. In a child of fork, whose one thread of the host's blocks the signals
// to take them with sigtimedwait: a helper that takes one runs its handler
// instead, at once; one the helpers leave alone waits for the host's thread.
// (Faults a helper raises do reach the host's handler: the page-opening
// tests.)
TEST(ParallelFor, ForkChildsHelpersLeaveTheHostsSignalsToItsThreads) {
  int status = 0;
  const std::string wrong = testsupport::reportOfChild([] {
    std::string wrong;
    const int signals[] = {SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGCHLD, SIGWINCH, SIGIO, SIGRTMIN, SIGRTMIN + 1};
    struct sigaction handler {};
    handler.sa_handler = [](int signal) { gHandledOn[signal] = ::gettid(); };
    sigemptyset(&handler.sa_mask);
    sigset_t all;
    sigemptyset(&all);
    for (const int signal : signals) {
      ::sigaction(signal, &handler, nullptr);
      sigaddset(&all, signal);
    }
    // Helpers that stay while the signals are sent.
    platform::detail::setIdleTime(std::chrono::seconds(60));
    const bool saved = platform::detail::setOwnBlocksOnly(true);
    testsupport::endsWithin(kLimit, "the child's loop of 64 on 4 threads",
                            [] { testsupport::withThreads(4, [] { runnersOf(64, kLarge); }); });
    platform::detail::setOwnBlocksOnly(saved);
    const int running = platform::detail::runningHelpers(), expected = teamOf(4) - 1;
    if (running != expected) wrong += std::to_string(running) + " helpers running, not " + std::to_string(expected) + ". ";
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (const int signal : signals) ::kill(::getpid(), signal);
    // Time for a helper that does not block one to take it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const int signal : signals) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      const timespec none{0, 0};
      if (::sigtimedwait(&one, nullptr, &none) == signal) continue;
      const pid_t on = gHandledOn[signal].load();
      wrong += "signal " + std::to_string(signal) +
               (on != 0 ? " ran its handler on thread " + std::to_string(on) : " was lost") + ". ";
    }
    return wrong;
  }, std::chrono::seconds(30), status);
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(wrong, "");
}

// A host whose pages are write-protected until its SIGSEGV handler opens them
// (a write barrier, a buffer committed lazily): the loop's writes fault on
// every thread of the team, the handler opens each page, and the loop ends.
TEST(ParallelFor, AFaultOnAHelperReachesTheHostsHandler) {
  constexpr int kPages = 64, kThreads = 4;
  const int team = teamOf(kThreads);
  if (team < 2) GTEST_SKIP() << "one core: no helper";
  const long page = ::sysconf(_SC_PAGESIZE);
  void* room = ::mmap(nullptr, std::size_t(kPages * page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(room, MAP_FAILED);
  auto* pages = static_cast<volatile uint8_t*>(room);
  {
    const testsupport::PageOpener opener;
    ASSERT_TRUE(opener.installed());
    const bool savedOwn = platform::detail::setOwnBlocksOnly(true);
    testsupport::endsWithin(kLimit, "a loop over 64 write-protected pages on 4 threads", [&] {
      testsupport::withThreads(kThreads, [&] {
        platform::parallelFor(0, kPages, kLarge, [&](int64_t i) { pages[i * page] = uint8_t(i + 1); });
      });
    });
    platform::detail::setOwnBlocksOnly(savedOwn);
    EXPECT_EQ(opener.faults(), kPages);
    // All but the caller's block, the first and longest.
    EXPECT_EQ(opener.faultsOnOtherThreads(), kPages - (kPages + team - 1) / team) << "faults taken on the helpers";
  }
  for (int i = 0; i < kPages; ++i) EXPECT_EQ(pages[i * page], uint8_t(i + 1));
  ::munmap(room, std::size_t(kPages * page));
}

// Runs a loop of `threads` iterations on a team of up to `asked` threads,
// each iteration a block on a thread of its own, and calls `inspect` on the
// calling thread, with the kernel's ids of the loop's other threads, while
// every thread of the loop is held inside its body. Answers false when they
// were not all inside at once within the time limit (a team of fewer threads
// runs two of the iterations one after the other).
bool whileEveryThreadIsInside(int asked, int threads, const std::function<void(const std::vector<pid_t>&)>& inspect) {
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::atomic<int> inside{0};
  std::atomic<bool> released{false}, allInside{false};
  std::vector<std::atomic<pid_t>> ids(static_cast<std::size_t>(threads));
  testsupport::withThreads(asked, [&] {
    platform::parallelFor(0, threads, kLarge, [&](int64_t i) {
      ids[std::size_t(i)] = ::gettid();
      inside.fetch_add(1);
      if (i != 0) {
        while (!released.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return;
      }
      while (inside.load() < threads && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      allInside = inside.load() == threads;
      if (allInside) {
        std::vector<pid_t> others;
        for (std::size_t t = 1; t < ids.size(); ++t) others.push_back(ids[t].load());
        inspect(others);
      }
      released = true;
    });
  });
  platform::detail::setOwnBlocksOnly(saved);
  return allInside;
}

cpu_set_t coresOf(pid_t thread) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  ::sched_getaffinity(thread, sizeof cores, &cores);
  return cores;
}

std::string describe(const cpu_set_t& cores) {
  std::string text;
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (!CPU_ISSET(core, &cores)) continue;
    if (!text.empty()) text += ',';
    text += std::to_string(core);
  }
  return "{" + text + "}";
}

// The first `count` cores of `from`.
cpu_set_t firstCores(const cpu_set_t& from, int count) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  for (int core = 0; core < CPU_SETSIZE && CPU_COUNT(&cores) < count; ++core) {
    if (CPU_ISSET(core, &from)) CPU_SET(core, &cores);
  }
  return cores;
}

// Waits, for 10 s at most, until the team has gone idle, by its own count:
// every helper a loop asked for has ended, born late or not. Then until the
// threads of the process are those it had before the team's first loop,
// `before`, so that no helper on its way out is seen as the next loop's.
// Then gives those that the next loop starts a long idle time, so that they
// stay while they are looked at.
bool waitForIdleTeam(const std::set<pid_t>& before) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto gone = [&] {
    if (!platform::detail::teamWentIdle()) return false;
    const std::set<pid_t> now = threadsOfTheProcess();
    return std::includes(before.begin(), before.end(), now.begin(), now.end());
  };
  while (!gone() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  platform::detail::setIdleTime(std::chrono::seconds(60));
  return gone();
}

// Helpers run on the cores of the host threads that have called since the
// team last went idle, however a thread that never calls is pinned, as many
// as those cores leave room for beside the caller, in the process's
// scheduling class at its nice value whoever started them; a confinement
// made while the host runs holds from the next idle pause on. Each case in a
// child of fork, whose team starts with none; the helpers are looked at while
// all of them are inside a loop, before any could have had its idle time.
TEST(ParallelFor, ForkChildsHelpersRunOnTheCoresOfTheThreadsThatCall) {
  cpu_set_t process;
  ASSERT_EQ(::sched_getaffinity(0, sizeof process, &process), 0);
  const int cores = CPU_COUNT(&process);
  if (cores < 2) GTEST_SKIP() << "one core: no helper to place";
  // Raising a thread's priority back above a starter's needs the power to.
  const bool mayRaise = ::geteuid() == 0;
  const auto pin = [](const cpu_set_t& to) { return ::sched_setaffinity(0, sizeof to, &to) == 0; };
  // A host thread of its own, which ends before the next.
  const auto onAThread = [](const std::function<void()>& fn) { std::thread(fn).join(); };

  struct Case {
    const char* name;
    int fewestCores;  // of the process, for the case to tell anything
    // In the child: sets up the threads, then runs `check` on the thread
    // whose loop is looked at; answers what went wrong.
    std::function<std::string(const std::function<std::string()>& check)> run;
    cpu_set_t expected;  // the helpers' cores
    int helpers;         // how many, asked for 4 threads
  };
  const cpu_set_t two = firstCores(process, 2), one = firstCores(process, 1);
  const Case cases[] = {
      // A host that starts its render thread, then pins its first thread
      // (which never calls) to one core to keep it off the render cores.
      {"first thread pinned after a free render thread started", 2,
       [&](const auto& check) {
         std::string wrong;
         std::atomic<bool> pinned{false};
         std::thread render([&] {
           while (!pinned.load()) std::this_thread::yield();
           wrong = check();
         });
         if (!pin(one)) wrong = "the first thread could not be pinned. ";
         pinned = true;
         render.join();
         return wrong;
       },
       process, std::min(4, cores) - 1},
      // Its only render thread pinned to two cores: the team stays there,
      // one helper beside it.
      {"render thread pinned to two cores", 3,
       [&](const auto& check) {
         std::string wrong;
         onAThread([&] { wrong = pin(two) ? check() : "the render thread could not be pinned. "; });
         return wrong;
       },
       two, 1},
      // A starter pinned to two cores, in SCHED_IDLE and at a higher nice
      // value, starts a helper; then a free caller's loop widens the team.
      {"a pinned, idle-class, niced starter, then a free caller", 3,
       [&](const auto& check) {
         std::string wrong;
         onAThread([&] {
           const sched_param idle{};
           if (!pin(two) || ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) != 0 ||
               ::setpriority(PRIO_PROCESS, 0, 10) != 0) {
             wrong += "the starter could not be pinned, idled and niced. ";
           }
           // Slow beside busy threads, in its class: no time limit but the child's.
           testsupport::withThreads(4, [] { runnersOf(64, kLarge); });
         });
         onAThread([&] { wrong += check(); });
         return wrong;
       },
       process, std::min(4, cores) - 1},
      // A free caller's team, then a caller pinned to two cores whose larger
      // loop starts more helpers: they run on the union too, not on their
      // starter's cores.
      {"a free caller's team, then a pinned caller that starts more helpers", 3,
       [&](const auto& check) {
         std::string wrong;
         platform::detail::setIdleTime(std::chrono::seconds(60));
         onAThread([] { testsupport::withThreads(2, [] { runnersOf(64, kLarge); }); });
         onAThread([&] { wrong = pin(two) ? check() : "the caller could not be pinned. "; });
         return wrong;
       },
       process, std::min(4, cores) - 1},
      // Its only render thread pinned to two cores once it has rendered on
      // all of them: from the team's next idle pause on, the team is there.
      {"render thread pinned to two cores after its first loops, then a pause", 3,
       [&](const auto& check) {
         std::string wrong;
         onAThread([&] {
           const std::set<pid_t> before = threadsOfTheProcess();
           platform::detail::setIdleTime(std::chrono::milliseconds(20));
           testsupport::withThreads(4, [] { runnersOf(64, kLarge); });
           if (!pin(two)) wrong = "the render thread could not be pinned. ";
           if (!waitForIdleTeam(before)) wrong += "the helpers did not end. ";
           wrong += check();
         });
         return wrong;
       },
       two, 1},
      // The whole running process confined to two cores, helpers and all, as
      // taskset -a -p does: from the team's next idle pause on, it stays there.
      {"process confined to two cores while it runs, then a pause", 3,
       [&](const auto& check) {
         std::string wrong;
         onAThread([&] {
           const std::set<pid_t> before = threadsOfTheProcess();
           platform::detail::setIdleTime(std::chrono::milliseconds(20));
           testsupport::withThreads(4, [] { runnersOf(64, kLarge); });
           for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
             const pid_t thread = pid_t(std::stoi(task.path().filename().string()));
             if (::sched_setaffinity(thread, sizeof two, &two) != 0 && ::gettid() == thread) {
               wrong = "the process could not be confined. ";
             }
           }
           if (!waitForIdleTeam(before)) wrong += "the helpers did not end. ";
           wrong += check();
         });
         return wrong;
       },
       two, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (cores < c.fewestCores) {
      std::printf("%s: skipped, %d cores\n", c.name, cores);
      continue;
    }
    int status = 0;
    const std::string wrong = testsupport::reportOfChild([&] {
      // Short of the child's own limit, so that the loop that holds it up is named.
      const testsupport::Deadline loops(std::chrono::seconds(40), [&] { return std::string("the loops of the case"); });
      return c.run([&] {
        std::string wrong;
        const int niceOfTheProcess = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
        const bool inside = whileEveryThreadIsInside(4, c.helpers + 1, [&](const std::vector<pid_t>& helpers) {
          // Those the team counts, in this loop or not.
          const int running = platform::detail::runningHelpers();
          if (running != c.helpers) {
            wrong += std::to_string(running) + " helpers, not " + std::to_string(c.helpers) + ". ";
          }
          for (const pid_t helper : helpers) {
            const std::string who = "helper " + std::to_string(helper);
            const cpu_set_t on = coresOf(helper);
            if (!CPU_EQUAL(&on, &c.expected)) wrong += who + " runs on " + describe(on) + ". ";
            if (mayRaise && ::sched_getscheduler(helper) != SCHED_OTHER) wrong += who + " is not in SCHED_OTHER. ";
            if (mayRaise && ::getpriority(PRIO_PROCESS, id_t(helper)) != niceOfTheProcess) {
              wrong += who + " has another nice value than the process. ";
            }
          }
        });
        if (!inside) wrong += "the loop's threads were never all inside it at once. ";
        return wrong;
      });
    }, std::chrono::seconds(60), status);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(wrong, "") << "expected " << c.helpers << " helpers on " << describe(c.expected);
  }
}

// Helpers that have had no loop for the idle time end, and the next loop
// starts them again. The loop's helpers are those held inside it with its
// caller; they have ended once the team counts none running and the kernel
// lists none of them. With every block on its own thread, a helper that had
// gone and was not started anew would hold the loop up for good, so each loop
// runs under a time limit.
TEST(ParallelFor, IdleHelpersEndAndTheNextLoopStartsThemAgain) {
  const int team = teamOf(4);
  if (team < 2) GTEST_SKIP() << "one core: no helper";
  const auto savedIdle = platform::detail::setIdleTime(std::chrono::milliseconds(50));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<pid_t> helpers;
    testsupport::endsWithin(std::chrono::seconds(20), "a loop on 4 threads", [&] {
      EXPECT_TRUE(whileEveryThreadIsInside(4, team, [&](const std::vector<pid_t>& inside) { helpers = inside; }));
    });
    const auto ended = [&] {
      const std::set<pid_t> now = threadsOfTheProcess();
      return platform::detail::runningHelpers() == 0 &&
             std::none_of(helpers.begin(), helpers.end(), [&](pid_t h) { return now.count(h) != 0; });
    };
    const auto start = std::chrono::steady_clock::now();
    while (!ended() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended()) << platform::detail::runningHelpers() << " helpers running 10 s after the loop";
  }
  testsupport::endsWithin(std::chrono::seconds(20), "a loop on 4 threads",
                          [&] { EXPECT_TRUE(whileEveryThreadIsInside(4, team, [](const std::vector<pid_t>&) {})); });
  platform::detail::setIdleTime(savedIdle);
}

// Every helper sees every loop posted for it, whether it spins between loops
// or sleeps: back to back, where a helper is still in its round when the next
// loop is posted, and apart, where it has gone to sleep. Host threads ask for
// teams of different sizes, so that the last helpers of the largest team are
// posted by one host thread alone, and a later post of another's does not
// make up for one missed. With every block on its own thread, a post a
// helper misses, or one it is woken for before it can see it, holds that
// loop until the helper's idle time, 10 s, is up (and for good, once the
// helper has ended): a loop of a millisecond that takes seconds.
TEST(ParallelFor, EveryPostReachesItsHelperWhetherItSpinsOrSleeps) {
  const auto savedIdle = platform::detail::setIdleTime(std::chrono::seconds(10));
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  using std::chrono::microseconds;
  struct Phase {
    const char* name;
    std::vector<int> teams;  // a host thread each, and the threads it asks for
    int loops;
    microseconds longestGap;  // between one host thread's loops
  };
  const Phase phases[] = {{"one host thread, back to back", {4}, 3000, microseconds(0)},
                          {"seven host threads, back to back", {2, 3, 4, 5, 6, 7, 8}, 1000, microseconds(0)},
                          {"three host threads, apart, so that the helpers sleep", {2, 4, 8}, 300, microseconds(3000)}};
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.name);
    std::atomic<int> wrong{0};
    std::atomic<int64_t> longest{0};
    testsupport::endsWithin(std::chrono::seconds(40), phase.name, [&] {
      std::vector<std::thread> hostThreads;
      for (const int team : phase.teams) {
        hostThreads.emplace_back([&, team] {
          std::mt19937 random{unsigned(team)};
          std::vector<int> values(16);
          testsupport::withThreads(team, [&] {
            for (int loop = 0; loop < phase.loops; ++loop) {
              const auto start = std::chrono::steady_clock::now();
              platform::parallelFor(0, 16, kLarge, [&](int64_t i) { values[std::size_t(i)] = loop; });
              const int64_t took = (std::chrono::steady_clock::now() - start).count();
              for (int64_t seen = longest.load(); took > seen && !longest.compare_exchange_weak(seen, took);) {
              }
              wrong += int(std::count_if(values.begin(), values.end(), [&](int v) { return v != loop; }));
              if (phase.longestGap.count() > 0) {
                std::this_thread::sleep_for(phase.longestGap / 3 + microseconds(random() % phase.longestGap.count()));
              }
            }
          });
        });
      }
      for (auto& t : hostThreads) t.join();
    });
    EXPECT_EQ(wrong.load(), 0);
    // Generous beside a loop's millisecond on a busy machine, short of the
    // idle time that a missed post costs.
    EXPECT_LT(std::chrono::steady_clock::duration(longest.load()), std::chrono::seconds(3)) << "the longest loop";
  }
  platform::detail::setOwnBlocksOnly(saved);
  platform::detail::setIdleTime(savedIdle);
}

// A helper reads what was posted for it before each round, so that a loop
// posted while the round runs, after the round looked at the slots, wakes it
// for another. Here the rounds a helper makes after its last part are long:
// other host threads hold every other slot, each with a loop that lasts the
// whole test. The owner's last part is its third helper's, and it posts its
// next loop a few microseconds later, drawn at random, so that the post
// comes during those rounds now and then. That helper is the owner's alone
// (the others ask for two threads), so that no post of theirs makes up for a
// missed one: that loop waits for the helper's idle time, and then for good.
TEST(ParallelFor, ALoopPostedWhileItsHelperIsInARoundIsRun) {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 4) {
    GTEST_SKIP() << "fewer than 4 cores: no helper of one host thread's alone";
  }
  const auto savedIdle = platform::detail::setIdleTime(std::chrono::seconds(10));
  const bool saved = platform::detail::setOwnBlocksOnly(true);
  constexpr int kHolders = 63, kLoops = 5000;
  std::atomic<bool> done{false};
  std::atomic<int> holding{0}, wrong{0};
  std::atomic<int64_t> longest{0};
  testsupport::endsWithin(std::chrono::seconds(40), "a helper's loops posted during its rounds", [&] {
    std::vector<std::thread> holders;
    for (int h = 0; h < kHolders; ++h) {
      holders.emplace_back([&] {
        testsupport::withThreads(2, [&] {
          platform::parallelFor(0, 2, kLarge, [&](int64_t i) {
            if (i != 0) return;
            holding.fetch_add(1);
            while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          });
        });
      });
    }
    while (holding.load() < kHolders) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<int> values(4);
    std::mt19937 random{5};
    testsupport::withThreads(4, [&] {
      for (int loop = 0; loop < kLoops; ++loop) {
        const auto posted = std::chrono::steady_clock::now() + std::chrono::nanoseconds(random() % 3000);
        while (std::chrono::steady_clock::now() < posted) {
        }
        const auto start = std::chrono::steady_clock::now();
        platform::parallelFor(0, 4, kLarge, [&](int64_t i) {
          // The third helper's part ends last.
          if (i == 3) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(3);
            while (std::chrono::steady_clock::now() < until) {
            }
          }
          values[std::size_t(i)] = loop;
        });
        longest = std::max<int64_t>(longest.load(), (std::chrono::steady_clock::now() - start).count());
        wrong += int(std::count_if(values.begin(), values.end(), [&](int v) { return v != loop; }));
      }
    });
    done = true;
    for (auto& t : holders) t.join();
  });
  platform::detail::setOwnBlocksOnly(saved);
  platform::detail::setIdleTime(savedIdle);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LT(std::chrono::steady_clock::duration(longest.load()), std::chrono::seconds(3)) << "the longest loop";
}

// Loops of more host threads at once than the team has slots: each runs
// whole, none waits for another to end. Every loop's first iteration waits
// until the first iterations of all of them have begun, so that a loop that
// waited for a slot would never begin, and each iteration counts its runs.
TEST(ParallelFor, LoopsOfMoreHostThreadsThanSlotsAllRunAtOnce) {
  constexpr int kHostThreads = 65, kCount = 16;
  std::atomic<int> begun{0}, begunWhenGivenUp{-1};
  std::vector<std::vector<std::atomic<int>>> runs(kHostThreads);
  for (auto& loop : runs) loop = std::vector<std::atomic<int>>(kCount);
  testsupport::endsWithin(std::chrono::seconds(60), "loops of 65 host threads", [&] {
    std::vector<std::thread> hostThreads;
    for (int t = 0; t < kHostThreads; ++t) {
      hostThreads.emplace_back([&, t] {
        testsupport::withThreads(2, [&] {
          platform::parallelFor(0, kCount, kLarge, [&](int64_t i) {
            runs[std::size_t(t)][std::size_t(i)].fetch_add(1);
            if (i != 0) return;
            begun.fetch_add(1);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (begun.load() < kHostThreads && begunWhenGivenUp.load() < 0) {
              if (std::chrono::steady_clock::now() > until) begunWhenGivenUp = begun.load();
              std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
          });
        });
      });
    }
    for (auto& t : hostThreads) t.join();
  });
  EXPECT_EQ(begunWhenGivenUp.load(), -1) << "loops waited for others to end: 20 s after the first began, only "
                                         << begunWhenGivenUp.load() << " of " << kHostThreads << " had begun";
  for (int t = 0; t < kHostThreads; ++t) {
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(runs[std::size_t(t)][std::size_t(i)].load(), 1) << "loop " << t << ", iteration " << i;
  }
}

// The parent's team does not exist in a child of fork, and another thread of
// the parent may have been inside a loop, holding a slot, when it forked:
// the child gets a team of its own. The parent forks once each of the 4
// threads of the other thread's loop is inside its body: none is still
// starting, which could leave the sanitizer's allocator locked in the child.
// With every block on its own thread, in the child too, the child's loop runs
// on 4 threads, or never ends where the old team's slots or helpers are taken
// for its own.
TEST(ParallelFor, AChildOfForkRunsLoopsOnATeamOfItsOwn) {
  const int team = teamOf(4);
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
  const auto until = std::chrono::steady_clock::now() + kLimit;
  while (inside.load() < team && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // No fork once the limit is up: the loop's threads may still be starting.
  const bool allInside = inside.load() >= team;
  const pid_t child = allInside ? ::fork() : -1;
  if (child == 0) {
    omp_set_num_threads(4);
    std::vector<std::thread::id> runners = runnersOf(64, kLarge);
    const bool everyIteration = std::count(runners.begin(), runners.end(), std::thread::id{}) == 0;
    std::sort(runners.begin(), runners.end());
    ::_exit(everyIteration && std::unique(runners.begin(), runners.end()) - runners.begin() == team ? 0 : 1);
  }
  forked = true;
  testsupport::endsWithin(kLimit, "the parent's loop of 64 on 4 threads", [&] { other.join(); });
  platform::detail::setOwnBlocksOnly(saved);
  ASSERT_TRUE(allInside) << "the parent's loop never had its " << team << " threads inside it";
  ASSERT_GE(child, 0);
  const int status = testsupport::waitWithin(child, std::chrono::seconds(5));
  if (status == -1) {
    ADD_FAILURE() << "the child's loop had not ended after 5 s";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child's loop did not run whole on " << team << " threads";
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
        const std::string copy = "a copy of " + std::to_string(bytes) + " bytes on " + std::to_string(threads) + " threads";
        testsupport::endsWithin(kLimit, copy, [&] {
          testsupport::withThreads(threads, [&] {
            platform::parallelCopy(source.data(), destinations.data(), count, bytes);
          });
        });
        for (const auto& image : images) {
          EXPECT_EQ(image.bytes(), source);
          EXPECT_TRUE(image.guardsIntact());
        }
      }
    }
  }
}

}  // namespace
