// Every shipped library's thread team as hosts meet it, through plugMain.
// Under a cap on the address space or on the threads of the process, where
// some or all of a team's threads cannot start, frames keep their bytes and
// the process goes on. A few seconds after the last frame, a process that
// ran every library holds no threads of theirs.
//
// The libraries' threads are counted as they start and end, each by the
// library whose code it runs, not by the process's thread count: helpers of
// other libraries that a test did not start may end while it runs.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#include "tests/support/deadline.h"
#include "tests/support/frames.h"
#include "tests/support/page_opener.h"
#include "tests/support/session.h"
#include "tests/support/shipped.h"

namespace {

// The threads started to run the code of one loaded library.
struct LibraryThreads {
  std::atomic<const void*> base{nullptr};  // where it is loaded
  std::atomic<int> started{0}, refused{0}, running{0};
};

LibraryThreads gLibraries[256];

LibraryThreads* libraryOf(const void* code) {
  Dl_info info{};
  if (::dladdr(code, &info) == 0 || info.dli_fbase == nullptr) return nullptr;
  for (LibraryThreads& library : gLibraries) {
    const void* base = nullptr;
    if (library.base.compare_exchange_strong(base, info.dli_fbase) || base == info.dli_fbase) return &library;
  }
  return nullptr;
}

struct Start {
  void* (*body)(void*);
  void* argument;
  LibraryThreads* library;
};

void* counted(void* start) {
  const Start s = *static_cast<Start*>(start);
  std::free(start);
  void* result = s.body(s.argument);
  s.library->running.fetch_sub(1);
  return result;
}

}  // namespace

// The libraries, loaded after this program, bind to this pthread_create.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  LibraryThreads* library = libraryOf(reinterpret_cast<const void*>(body));
  auto* start = library == nullptr ? nullptr : static_cast<Start*>(std::malloc(sizeof(Start)));
  if (start == nullptr) return real(thread, attributes, body, argument);
  *start = {body, argument, library};
  library->running.fetch_add(1);
  const int error = real(thread, attributes, counted, start);
  if (error == 0) {
    library->started.fetch_add(1);
  } else {
    library->running.fetch_sub(1);
    library->refused.fetch_add(1);
    std::free(start);
  }
  return error;
}

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::Frame;
using testsupport::Session;

// Large enough that the frames' loops go to the team.
constexpr int kWidth = 320, kHeight = 240, kBpp = 4;
constexpr int kTeam = 8;

int threadsNow() {
  int n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

rlim_t addressSpaceNow() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * rlim_t(::sysconf(_SC_PAGESIZE));
}

using Sessions = std::vector<std::unique_ptr<Session>>;

// A fresh copy of every shipped library, one instance each.
Sessions everyLibrary() {
  Sessions sessions;
  for (const std::string& path : testsupport::shippedDeliverables()) {
    sessions.push_back(std::make_unique<Session>(path, kWidth, kHeight, kBpp));
  }
  return sessions;
}

struct Threads {
  int started = 0, refused = 0, running = 0;
};

// The threads of each session's library, as counted so far.
std::vector<Threads> threadsOf(const Sessions& sessions) {
  std::vector<Threads> counts;
  for (const auto& s : sessions) {
    const LibraryThreads* library = libraryOf(s->plugin.info());
    counts.push_back(library == nullptr ? Threads{-1, -1, -1}
                                        : Threads{library->started.load(), library->refused.load(),
                                                  library->running.load()});
  }
  return counts;
}

Threads total(const std::vector<Threads>& counts) {
  Threads sum;
  for (const Threads& c : counts) {
    sum.started += c.started;
    sum.refused += c.refused;
    sum.running += c.running;
  }
  return sum;
}

Frame input(int frame) { return testsupport::noise(std::size_t(kWidth) * kHeight * kBpp, frame); }

// Frame `frame` of every session; its answer, when not 0, in its place.
std::vector<Frame> nextFrames(Sessions& sessions, int frame) {
  std::vector<Frame> outputs;
  for (auto& s : sessions) {
    Frame f = input(frame);
    const uint32_t answer = s->plugin.processFrame(s->inst, f.data());
    outputs.push_back(answer == 0 ? f : Frame{uint8_t(answer)});
  }
  return outputs;
}

struct Cap {
  const char* name;
  int resource;
  rlim_t room;  // bytes of address space, or threads, beyond what the process holds
};

constexpr int kCappedFrames = 3;

// In a child of fork: instances of every library and their frames with no
// cap, all on one thread, so that no thread is started that could end under
// the cap and leave room; then, on fresh copies made on one thread too, a
// first frame on one thread (a frame's buffers are taken then), frames under
// the cap and one more with the cap lifted. Nothing else is allocated under it. Answers how many of the
// capped copies' threads started and how many were refused under the cap, a
// line, and what went wrong.
std::string framesUnderCap(const Cap& cap) {
  Sessions reference, capped;
  const std::size_t frames = kCappedFrames + 2;
  std::vector<Frame> inputs;
  std::vector<std::vector<Frame>> expected;
  testsupport::withThreads(1, [&] {
    reference = everyLibrary();
    capped = everyLibrary();
    for (std::size_t f = 0; f < frames; ++f) {
      inputs.push_back(input(int(f)));
      expected.push_back(nextFrames(reference, int(f)));
    }
  });
  const std::size_t libraries = capped.size();
  enum Outcome { kSame, kDiffers, kFailed };
  std::vector<Outcome> outcomes(frames * libraries, kSame);
  Frame work(inputs[0].size());
  const auto frame = [&](std::size_t f) {
    for (std::size_t s = 0; s < libraries; ++s) {
      std::copy(inputs[f].begin(), inputs[f].end(), work.begin());
      const uint32_t answer = capped[s]->plugin.processFrame(capped[s]->inst, work.data());
      outcomes[f * libraries + s] = answer != 0 ? kFailed : work != expected[f][s] ? kDiffers : kSame;
    }
  };
  testsupport::withThreads(1, [&] { frame(0); });
  const Threads beforeCap = total(threadsOf(capped));
  rlimit saved{};
  ::getrlimit(cap.resource, &saved);
  rlimit limit = saved;
  if (cap.resource == RLIMIT_AS) {
    limit.rlim_cur = addressSpaceNow() + cap.room;
  } else {
    limit.rlim_cur = rlim_t(threadsNow()) + cap.room;
    // The cap counts every thread of the user and holds nobody with root's
    // powers: as a user of its own, the process's threads are all it counts.
    if (::geteuid() == 0) {
      const uid_t user = 2000000000u + uid_t(::getpid() % 1000000);
      if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) return "skip: no user of its own";
      ::prctl(PR_SET_DUMPABLE, 1);
    }
  }
  if (::setrlimit(cap.resource, &limit) != 0) return "skip: setrlimit refused";
  for (std::size_t f = 1; f <= kCappedFrames; ++f) frame(f);
  ::setrlimit(cap.resource, &saved);
  Threads underCap = total(threadsOf(capped));
  underCap.started -= beforeCap.started;
  underCap.refused -= beforeCap.refused;
  // A team refused a thread tries again only after a while.
  std::this_thread::sleep_for(platform::detail::kThreadRetry);
  frame(frames - 1);
  std::ostringstream wrong;
  if (underCap.refused == 0) wrong << "the cap refused no thread. ";
  if (total(threadsOf(capped)).started <= beforeCap.started + underCap.started) wrong << "no team grew once the cap was lifted. ";
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t s = 0; s < libraries; ++s) {
      const Outcome outcome = outcomes[f * libraries + s];
      if (outcome != kSame) wrong << "library " << s << ", frame " << f << (outcome == kFailed ? " failed. " : " differs. ");
    }
  }
  return std::to_string(underCap.started) + " threads started and " + std::to_string(underCap.refused) +
         " refused under the cap\n" + wrong.str();
}

// Under caps that leave a team some or none of its threads, every frame gives
// the bytes it gives with no cap, and the process goes on: once the cap is
// lifted the teams grow to the size asked. One child of fork a cap, all at once.
TEST(Team, UnderACapOnThreadsOrAddressSpaceFramesKeepTheirBytes) {
  const Cap caps[] = {{"address space + 12 MB", RLIMIT_AS, rlim_t{12} << 20},
                      {"address space + 40 MB", RLIMIT_AS, rlim_t{40} << 20},
                      {"no more threads", RLIMIT_NPROC, 0},
                      {"three more threads", RLIMIT_NPROC, 3}};
  struct Child {
    const Cap* cap;
    pid_t pid;
    int report;
  };
  std::vector<Child> children;
  for (const Cap& cap : caps) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' own reservations do not fit under such a cap.
    if (cap.resource == RLIMIT_AS) continue;
#endif
    // Another user's cap of more than no thread holds the user's other processes too.
    if (cap.resource == RLIMIT_NPROC && cap.room > 0 && ::geteuid() != 0) continue;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      std::string text;
      testsupport::withThreads(kTeam, [&] { text = framesUnderCap(cap); });
      const bool written = ::write(report[1], text.data(), text.size()) == ssize_t(text.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    children.push_back({&cap, child, report[0]});
  }
  // Each child's frames under a limit, so that a team that holds one up fails
  // the test rather than hang it.
  const auto until = Clock::now() + std::chrono::seconds(60);
  for (const Child& child : children) {
    SCOPED_TRACE(child.cap->name);
    const std::string text = testsupport::readUntil(child.report, until);
    ::close(child.report);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    const int status = testsupport::waitWithin(child.pid, std::max(left, std::chrono::milliseconds(2000)));
    if (status == -1) {
      ADD_FAILURE() << "the frames under the cap had not ended after 60 s";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    if (text.rfind("skip:", 0) == 0) {
      std::printf("%s: %s\n", child.cap->name, text.c_str());
      continue;
    }
    const std::size_t line = text.find('\n');
    if (line == std::string::npos) {
      ADD_FAILURE() << "no report: " << text;
      continue;
    }
    std::printf("%s: %s\n", child.cap->name, text.substr(0, line).c_str());
    EXPECT_EQ(text.substr(line + 1), "");
  }
}

// A host whose frame pages are write-protected until its SIGSEGV handler
// opens each one (a write barrier, a buffer committed lazily). The output's
// writes fault on the team's threads too: the handler runs for every fault,
// and every frame answers with the bytes of an unprotected one.
TEST(Team, AHostsFaultHandlerRunsForFaultsOnTheTeamsThreads) {
  // Large enough that the copy to the host frame goes to the team.
  constexpr int kW = 640, kH = 480;
  const std::size_t bytes = std::size_t(kW) * kH * kBpp;
  void* room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(room, MAP_FAILED);
  auto* frame = static_cast<uint8_t*>(room);
  const testsupport::PageOpener opener;
  ASSERT_TRUE(opener.installed());
  const std::vector<std::string> paths = testsupport::shippedDeliverables();
  std::atomic<std::size_t> at{0};
  const auto which = [&] { return "the frame of " + paths[at.load()] + " on write-protected pages"; };
  testsupport::endsWithin(std::chrono::seconds(60), which, [&] {
    testsupport::withThreads(kTeam, [&] {
      for (std::size_t p = 0; p < paths.size(); ++p) {
        at = p;
        SCOPED_TRACE(paths[p]);
        Session reference(paths[p], kW, kH, kBpp), guarded(paths[p], kW, kH, kBpp);
        const Frame in = testsupport::noise(bytes, 1);
        const Frame expected = reference.process(in);
        std::memcpy(frame, in.data(), bytes);
        ASSERT_EQ(::mprotect(frame, bytes, PROT_READ), 0);
        EXPECT_EQ(guarded.plugin.processFrame(guarded.inst, frame), 0u);
        EXPECT_EQ(std::memcmp(frame, expected.data(), bytes), 0);
        ::mprotect(frame, bytes, PROT_READ | PROT_WRITE);
      }
    });
  });
  ::munmap(room, bytes);
  EXPECT_GT(opener.faults(), 0);
  EXPECT_GT(opener.faultsOnOtherThreads(), 0) << "no fault was taken on a thread of a team";
}

// Each library's helpers end after a few idle seconds; the next frame starts
// them again. Counted for these copies alone: those that earlier tests
// started end in their own time.
TEST(Team, ThreadsOfEveryLibraryEndSoonAfterTheLastFrame) {
  Sessions sessions = everyLibrary();
  testsupport::endsWithin(std::chrono::seconds(60), "the first frames of every library", [&] {
    testsupport::withThreads(kTeam, [&] {
      for (int f = 0; f < 2; ++f) nextFrames(sessions, f);
    });
  });
  const auto lastFrame = Clock::now();
  const std::vector<Threads> first = threadsOf(sessions);
  while (total(threadsOf(sessions)).running > 0 && Clock::now() - lastFrame < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(total(threadsOf(sessions)).running, 0) << "threads running ten seconds after the last frame";
  std::printf("%d threads of %d started still run %.1f s after the last frame\n", total(threadsOf(sessions)).running,
              total(first).started, std::chrono::duration<double>(Clock::now() - lastFrame).count());
  // A team whose restart is broken could hold the frame up for good.
  testsupport::endsWithin(std::chrono::seconds(10), "the frames after the teams had ended", [&] {
    testsupport::withThreads(kTeam, [&] {
      for (const Frame& f : nextFrames(sessions, 2)) EXPECT_EQ(f.size(), std::size_t(kWidth) * kHeight * kBpp);
    });
  });
  const std::vector<Threads> again = threadsOf(sessions);
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    SCOPED_TRACE("library " + std::to_string(s));
    EXPECT_GT(first[s].started, 0) << "no thread started for its first frames";
    EXPECT_GT(again[s].started, first[s].started) << "no thread started again after they had ended";
  }
}

}  // namespace
