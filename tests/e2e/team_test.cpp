// Every shipped library's thread team as hosts meet it, through plugMain.
// Under a cap on the address space or on the threads of the process, where
// some or all of a team's threads cannot start, frames keep their bytes and
// the process goes on. A few seconds after the last frame, a process that
// ran every library holds no threads of theirs.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <cstring>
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

// In a child of fork: every library's frames with no cap; then, on fresh
// copies, a first frame on one thread (a frame's buffers are taken then),
// frames under the cap and one more with the cap lifted. The teams of the
// first copies keep their threads and stacks, so the cap leaves room for the
// second ones' alone; nothing else is allocated under it. Answers how many
// threads the capped frames started, a line, and what went wrong.
std::string framesUnderCap(const Cap& cap) {
  Sessions reference = everyLibrary(), capped = everyLibrary();
  const std::size_t libraries = capped.size(), frames = kCappedFrames + 2;
  std::vector<Frame> inputs;
  std::vector<std::vector<Frame>> expected;
  for (std::size_t f = 0; f < frames; ++f) {
    inputs.push_back(input(int(f)));
    expected.push_back(nextFrames(reference, int(f)));
  }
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
  const int before = threadsNow();
  rlimit saved{};
  ::getrlimit(cap.resource, &saved);
  rlimit limit = saved;
  if (cap.resource == RLIMIT_AS) {
    limit.rlim_cur = addressSpaceNow() + cap.room;
  } else {
    limit.rlim_cur = rlim_t(before) + cap.room;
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
  const int started = threadsNow() - before;
  // A team refused a thread tries again only after a while.
  std::this_thread::sleep_for(platform::detail::kThreadRetry);
  frame(frames - 1);
  std::ostringstream wrong;
  if (started >= int(libraries) * (kTeam - 1)) wrong << "the cap let every thread start. ";
  if (threadsNow() - before <= started) wrong << "no team grew once the cap was lifted. ";
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t s = 0; s < libraries; ++s) {
      const Outcome outcome = outcomes[f * libraries + s];
      if (outcome != kSame) wrong << "library " << s << ", frame " << f << (outcome == kFailed ? " failed. " : " differs. ");
    }
  }
  return std::to_string(started) + "\n" + wrong.str();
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
  for (const Child& child : children) {
    SCOPED_TRACE(child.cap->name);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(child.report, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    ::close(child.report);
    int status = 0;
    EXPECT_EQ(::waitpid(child.pid, &status, 0), child.pid);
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
    std::printf("%s: %s threads started under the cap\n", child.cap->name, text.substr(0, line).c_str());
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
  testsupport::withThreads(kTeam, [&] {
    for (const std::string& path : testsupport::shippedDeliverables()) {
      SCOPED_TRACE(path);
      Session reference(path, kW, kH, kBpp), guarded(path, kW, kH, kBpp);
      const Frame in = testsupport::noise(bytes, 1);
      const Frame expected = reference.process(in);
      std::memcpy(frame, in.data(), bytes);
      ASSERT_EQ(::mprotect(frame, bytes, PROT_READ), 0);
      EXPECT_EQ(guarded.plugin.processFrame(guarded.inst, frame), 0u);
      EXPECT_EQ(std::memcmp(frame, expected.data(), bytes), 0);
      ::mprotect(frame, bytes, PROT_READ | PROT_WRITE);
    }
  });
  ::munmap(room, bytes);
  EXPECT_GT(opener.faults(), 0);
  EXPECT_GT(opener.faultsOnOtherThreads(), 0) << "no fault was taken on a thread of a team";
}

// Each library's helpers end after a few idle seconds; the next frame starts
// them again.
TEST(Team, ThreadsOfEveryLibraryEndSoonAfterTheLastFrame) {
  const int before = threadsNow();
  Sessions sessions = everyLibrary();
  testsupport::withThreads(kTeam, [&] {
    for (int f = 0; f < 2; ++f) nextFrames(sessions, f);
  });
  const auto lastFrame = Clock::now();
  EXPECT_GT(threadsNow(), before);
  while (threadsNow() > before && Clock::now() - lastFrame < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LE(threadsNow(), before) << "ten seconds after the last frame";
  std::printf("%d threads beyond the process's own %.1f s after the last frame\n", threadsNow() - before,
              std::chrono::duration<double>(Clock::now() - lastFrame).count());
  // A team whose restart is broken could hold the frame up for good.
  testsupport::endsWithin(std::chrono::seconds(10), "the frames after the teams had ended", [&] {
    testsupport::withThreads(kTeam, [&] {
      for (const Frame& f : nextFrames(sessions, 2)) EXPECT_EQ(f.size(), std::size_t(kWidth) * kHeight * kBpp);
    });
  });
  EXPECT_GT(threadsNow(), before);
}

}  // namespace
