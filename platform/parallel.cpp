#include "platform/parallel.h"

#include <linux/futex.h>
#include <omp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/buffer.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using detail::kParts;

// How long a waiting thread spins before it sleeps. Waking a sleeping thread
// costs tens to hundreds of microseconds, so on an idle machine the team
// spins through the gaps between the loops of a frame. On a busy machine a
// spinning thread takes the core of a thread that has work, perhaps one of
// ours: once a waiting thread finds it was descheduled while it spun (a
// scheduler slice, not an interrupt), waits spin only briefly until the
// machine has looked idle for a while.
constexpr auto kLongSpin = std::chrono::microseconds(1000);
constexpr auto kShortSpin = std::chrono::microseconds(20);
constexpr auto kDescheduled = std::chrono::microseconds(1000);
constexpr auto kBusyMemory = std::chrono::milliseconds(100);

// A helper that found a loop running when its idle time was up tries again
// this much later.
constexpr auto kRetryEnd = std::chrono::milliseconds(10);

std::atomic<Clock::rep> gBusyUntil{0};

// Bumped when a call into the library ends: the team's threads stop spinning
// for a loop that will not come before the host calls again.
std::atomic<uint32_t> gRests{0};

// How long a helper sleeps without a loop before it ends: a host that has
// stopped calling keeps none of our threads, one that pauses for a moment
// finds them still there.
std::atomic<int64_t> gIdleMilliseconds{3000};

std::atomic<bool> gTeamForEveryLoop{
#ifdef QOV_TEAM_FOR_EVERY_LOOP
    true
#else
    false
#endif
};
std::atomic<bool> gOwnBlocksOnly{false};

// Spins until done() holds (true) or until spinning no longer pays (false).
template <class Done>
bool spin(const Done& done) {
  const uint32_t rests = gRests.load(std::memory_order_relaxed);
  auto last = Clock::now();
  const bool busy = last.time_since_epoch().count() < gBusyUntil.load(std::memory_order_relaxed);
  const auto until = last + (busy ? kShortSpin : kLongSpin);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      __builtin_ia32_pause();
    }
    const auto now = Clock::now();
    if (now - last > kDescheduled) {
      gBusyUntil.store((now + kBusyMemory).time_since_epoch().count(), std::memory_order_relaxed);
      return false;
    }
    if (now > until || gRests.load(std::memory_order_relaxed) != rests) return false;
    last = now;
  }
}

// Sleeping on a word until another thread changes it. Not atomic::wait: the
// standard library's yields the core a few times before it sleeps, which on
// a busy machine hands it to another thread for a whole scheduler slice, and
// a helper's sleep needs a time limit, which atomic::wait has none of.
void sleepWhile(std::atomic<uint32_t>& word, uint32_t seen, std::chrono::nanoseconds limit) {
  const timespec timeout{static_cast<time_t>(limit.count() / 1000000000), static_cast<long>(limit.count() % 1000000000)};
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
            limit == std::chrono::nanoseconds::max() ? nullptr : &timeout, nullptr, 0);
}

void wake(std::atomic<uint32_t>& word, int count) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

struct Range {
  int64_t first, last;
};

// Share `index` of [begin, end) cut into `count` contiguous shares of nearly
// equal length, the first ones one iteration longer.
Range share(int64_t begin, int64_t end, int index, int count) {
  const int64_t base = (end - begin) / count, longer = (end - begin) % count;
  const int64_t first = begin + base * index + std::min<int64_t>(index, longer);
  return {first, first + base + (index < longer ? 1 : 0)};
}

// Part `part` of block `block` of `blocks`: its bounds depend on nothing else,
// so whichever thread runs it runs the same iterations.
void runPart(const detail::Loop& loop, int block, int blocks, int part) {
  const Range b = share(loop.begin, loop.end, block, blocks);
  const Range p = share(b.first, b.last, part, kParts);
  if (p.first < p.last) loop.run(loop.body, p.first, p.last);
}

// Host threads whose loops want the team at once take it in the order they
// asked, loop by loop: a plain lock would hand it straight back to the
// thread that just let it go, and the other host thread's frames would wait
// for hundreds of loops.
class Turns {
 public:
  void take() {
    const uint32_t ticket = next_.fetch_add(1, std::memory_order_relaxed);
    if (serving_.load(std::memory_order_acquire) == ticket) return;
    // Asleep at once: a spinning caller would take a core from the team
    // whose loop it waits for.
    waiting_.fetch_add(1);
    // The count before the look: a give that does not see it has moved
    // serving_ before the look, and the sleep returns at once.
    for (uint32_t now; (now = serving_.load()) != ticket;) sleepWhile(serving_, now, std::chrono::nanoseconds::max());
    waiting_.fetch_sub(1);
  }

  // Takes the turn when nobody holds it or waits for it.
  bool tryTake() {
    const uint32_t now = serving_.load(std::memory_order_acquire);
    uint32_t free = now;
    return next_.compare_exchange_strong(free, now + 1, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void give() {
    serving_.fetch_add(1);
    if (waiting_.load() != 0) wake(serving_, INT_MAX);
  }

 private:
  alignas(64) std::atomic<uint32_t> next_{0};  // the next ticket handed out
  alignas(64) std::atomic<uint32_t> serving_{0};  // the ticket whose turn it is
  std::atomic<uint32_t> waiting_{0};            // callers asleep until their turn
};

// No thread has this handle: glibc's are addresses.
constexpr pthread_t kNoThread = 0;

// The library's team. A caller posts one loop at a time, cut into one block
// per thread: block 0 is the caller's, block t + 1 helper t's. The caller
// runs its own block, as the thread that starts a parallel loop does, and
// waits for the others.
//
// On a busy machine a woken helper may wait a scheduler slice for a core,
// many times what its block takes, or lose its core half-way through. Each
// block is therefore cut into parts, and a thread that has finished its own
// parts runs any part that nobody has started yet: the parts and their bounds
// stay what they are, only the thread that runs one changes, so a late helper
// costs little and the team works at the speed of the cores it gets. The
// caller waits for the parts, never for a helper: a helper that could not be
// started, or that ends, only leaves its parts to the others.
class Team {
 public:
  // A loop started from a body, on a helper or on the caller of a loop, runs
  // where it is rather than wait for the team it is part of. (Not a
  // thread_local: in a library loaded at run time, each thread's first touch
  // of one allocates.)
  bool insideALoop() const {
    const pthread_t me = ::pthread_self();
    if (runner_.load(std::memory_order_relaxed) == me) return true;
    for (const Helper* h = firstHelper_.load(std::memory_order_acquire); h != nullptr;
         h = h->next.load(std::memory_order_acquire)) {
      if (h->thread.load(std::memory_order_relaxed) == me) return true;
    }
    return false;
  }

  // Host calls inside the library now (HostCall).
  std::atomic<int> callers{0};

  // With `ownBlocksOnly` every thread runs its own block and no other.
  void run(const detail::Loop& loop, int threads, bool ownBlocksOnly) {
    turns_.take();
    runner_.store(::pthread_self(), std::memory_order_relaxed);
    const int members = 1 + startHelpers(threads - 1);
    if (members == 1) {
      loop.run(loop.body, loop.begin, loop.end);
    } else {
      const uint64_t number = ++posted_;
      loop_ = loop;
      members_.store(members, std::memory_order_relaxed);
      takeOver_.store(!ownBlocksOnly, std::memory_order_relaxed);
      finished_.store(0, std::memory_order_relaxed);
      // A part's word, once on this loop, publishes the loop to the thread
      // that claims the part. The caller's first part is its own from the
      // start.
      Claims& claims = *claims_;
      for (int p = 0; p < members * kParts; ++p) {
        claims.words[p].word.store(number << 1 | (p == 0 ? 1 : 0), std::memory_order_release);
      }
      Helper* h = firstHelper_.load(std::memory_order_relaxed);
      for (int t = 0; t + 1 < members; ++t, h = h->next.load(std::memory_order_relaxed)) h->post(number);
      runParts(number, 0, true);
      const uint32_t total = uint32_t(members) * kParts;
      const auto done = [&] { return finished_.load(std::memory_order_acquire) == total; };
      if (!spin(done)) {
        // Both sides store, then load, all in one order: either the last
        // part sees the caller asleep, or the caller sees it finished.
        callerAsleep_.store(true);
        for (uint32_t seen; (seen = finished_.load()) != total;) {
          sleepWhile(finished_, seen, std::chrono::nanoseconds::max());
        }
        callerAsleep_.store(false);
      }
    }
    runner_.store(kNoThread, std::memory_order_relaxed);
    turns_.give();
  }

 private:
  // Where a part stands: the loop's number, shifted, and whether it has
  // started (bit 0).
  struct alignas(64) Claim {
    std::atomic<uint64_t> word{0};
  };

  // The parts' words for teams of up to `capacity` threads. Those of smaller
  // teams stay: a helper late for an old loop may still read them.
  struct Claims {
    int capacity = 0;
    Claim* words = nullptr;
    Claims* smaller = nullptr;
  };

  struct alignas(64) Helper {
    void post(uint64_t number) {
      go.store(number);
      signal.fetch_add(1);
      if (sleeping.load()) wake(signal, 1);
    }

    Team* team = nullptr;
    int block = 0;                      // the block it runs first
    std::atomic<Helper*> next{nullptr};
    std::atomic<pthread_t> thread{kNoThread};  // its thread's while it runs
    std::atomic<uint64_t> go{0};        // the last loop posted to it
    std::atomic<uint32_t> signal{0};    // bumped with each post, for its sleep
    std::atomic<bool> sleeping{false};
    std::atomic<bool> ended{false};     // set as its thread ends, in its turn
    bool started = false;               // callers only
    uint64_t seenAtStart = 0;           // callers only: the loop its thread starts after
  };

  // Starts the part if nobody has, on loop `number`; false when it has been
  // started or the word is on another loop (this one is over).
  static bool claim(Claim& c, uint64_t number) {
    uint64_t open = number << 1;
    return c.word.compare_exchange_strong(open, open | 1, std::memory_order_acquire, std::memory_order_relaxed);
  }

  // Runs the parts of block `own` of loop `number` that nobody has started
  // (the first one `firstClaimed` already), then, when blocks may be taken
  // over, every part nobody has started, from the last one back: the last
  // blocks are those of the helpers woken last. A thread late for a loop
  // finds its parts started, or the words on a later loop, and does nothing;
  // what it read of a later loop before it claimed nothing only bounds where
  // it looks.
  void runParts(uint64_t number, int own, bool firstClaimed) {
    Claims& claims = *claimsNow_.load(std::memory_order_acquire);
    const int members = std::min(members_.load(std::memory_order_relaxed), claims.capacity);
    const auto runClaimed = [&](int block, int part) {
      // The claim shows the loop still running: what was posted with it holds.
      const int blocks = members_.load(std::memory_order_relaxed);
      runPart(loop_, block, blocks, part);
      if (finished_.fetch_add(1) + 1 == uint32_t(blocks) * kParts && callerAsleep_.load()) wake(finished_, INT_MAX);
    };
    if (own >= members) return;
    for (int part = 0; part < kParts; ++part) {
      if ((firstClaimed && part == 0) || claim(claims.words[own * kParts + part], number)) runClaimed(own, part);
    }
    if (!takeOver_.load(std::memory_order_relaxed)) return;
    for (int p = members * kParts - 1; p >= 0; --p) {
      if (claim(claims.words[p], number)) runClaimed(p / kParts, p % kParts);
    }
  }

  // Room for the parts of `threads` threads; false when it cannot be had.
  bool claimsFor(int threads) {
    if (claims_ != nullptr && claims_->capacity >= threads) return true;
    // The C allocator's, as everything of the team's: no failure throws.
    Claim* words = createArray<Claim>(std::size_t(threads) * kParts);
    auto* claims = words == nullptr ? nullptr : create<Claims>(threads, words, claims_);
    if (claims == nullptr) {
      std::free(words);
      return false;
    }
    claims_ = claims;
    claimsNow_.store(claims, std::memory_order_release);
    return true;
  }

  static void* helperThread(void* helper) {
    // At most 15 characters: the kernel's limit.
    ::pthread_setname_np(::pthread_self(), "qov-team");
    auto& h = *static_cast<Helper*>(helper);
    h.team->serve(h, h.seenAtStart);
    return nullptr;
  }

  // Makes sure helpers 0 .. wanted - 1 run, starting those that never did or
  // have ended. Answers how many run from the first on: fewer when a thread
  // or its memory cannot be had.
  int startHelpers(int wanted) {
    if (!claimsFor(wanted + 1)) wanted = claims_ == nullptr ? 0 : claims_->capacity - 1;
    // Helpers take no signal of the host's: one sent to the process lands on
    // a thread of the host's.
    sigset_t all, saved;
    ::sigfillset(&all);
    bool masked = false;
    int running = 0;
    std::atomic<Helper*>* link = &firstHelper_;
    for (; running < wanted; ++running) {
      Helper* h = link->load(std::memory_order_relaxed);
      if (h == nullptr) {
        h = create<Helper>();
        if (h == nullptr) break;
        h->team = this;
        h->block = running + 1;
        link->store(h, std::memory_order_release);
      }
      link = &h->next;
      if (h->started && !h->ended.load()) continue;
      if (!masked) masked = ::pthread_sigmask(SIG_SETMASK, &all, &saved) == 0;
      h->started = false;
      h->ended.store(false);
      h->seenAtStart = h->go.load();
      pthread_attr_t attributes;
      pthread_t thread;
      const bool made = ::pthread_attr_init(&attributes) == 0 &&
                        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                        ::pthread_create(&thread, &attributes, helperThread, h) == 0;
      ::pthread_attr_destroy(&attributes);
      if (!made) break;
      h->started = true;
    }
    if (masked) ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return running;
  }

  void serve(Helper& h, uint64_t seen) {
    h.thread.store(::pthread_self(), std::memory_order_relaxed);
    for (;;) {
      const auto posted = [&] { return h.go.load(std::memory_order_acquire) != seen; };
      if (!spin(posted) && !sleep(h, seen)) return;
      seen = h.go.load(std::memory_order_acquire);
      runParts(seen, h.block, false);
    }
  }

  // Sleeps until a loop other than `seen` is posted to `h` (true), or until
  // it has had none for the idle time and may end (false).
  bool sleep(Helper& h, uint64_t seen) {
    const auto posted = [&] { return h.go.load() != seen; };
    h.sleeping.store(true);
    auto until = Clock::now() + std::chrono::milliseconds(gIdleMilliseconds.load(std::memory_order_relaxed));
    for (;;) {
      // A post after this read changes the signal, so the sleep below
      // returns at once.
      const uint32_t signal = h.signal.load();
      if (posted()) break;
      const auto now = Clock::now();
      if (now < until) {
        sleepWhile(h.signal, signal, until - now);
        continue;
      }
      // Loops are posted in a caller's turn: in a turn of its own, the
      // helper can see that none is on its way to it, and the next caller
      // that wants it starts a new thread. It takes no turn it would wait
      // for: a caller is there, with a loop for it perhaps.
      if (turns_.tryTake()) {
        const bool idle = !posted();
        if (idle) {
          // A later thread may be given the same handle.
          h.thread.store(kNoThread, std::memory_order_relaxed);
          h.sleeping.store(false);
          h.ended.store(true);
        }
        turns_.give();
        if (idle) return false;
      }
      until = now + kRetryEnd;
    }
    h.sleeping.store(false);
    return true;
  }

  Turns turns_;
  std::atomic<Helper*> firstHelper_{nullptr};  // then each helper's next; added in a caller's turn
  std::atomic<pthread_t> runner_{kNoThread};   // the caller of the current loop
  Claims* claims_ = nullptr;                   // callers only; the largest, the current one
  std::atomic<Claims*> claimsNow_{nullptr};
  uint64_t posted_ = 0;  // loops posted so far
  detail::Loop loop_{};
  std::atomic<int> members_{1};  // threads of the current loop, the caller included
  std::atomic<bool> takeOver_{true};
  alignas(64) std::atomic<uint32_t> finished_{0};  // parts of the current loop done
  std::atomic<bool> callerAsleep_{false};
};

// Never destroyed: the team's threads may still wait on it while the process
// exits. Constant-initialised, so that no thread waits for another to make it.
constinit Team gTeam;

// A child of fork has none of the parent's threads, and another of them may
// have been in a loop, in its turn: the child starts with a team of none, in
// the same place (what the old one held is left behind).
pthread_once_t gForkHandler = PTHREAD_ONCE_INIT;

Team& team() {
  ::pthread_once(&gForkHandler, [] { ::pthread_atfork(nullptr, nullptr, [] { ::new (&gTeam) Team; }); });
  return gTeam;
}

}  // namespace

namespace detail {

bool setTeamForEveryLoop(bool on) { return gTeamForEveryLoop.exchange(on); }

bool setOwnBlocksOnly(bool on) { return gOwnBlocksOnly.exchange(on); }

std::chrono::milliseconds setIdleTime(std::chrono::milliseconds idle) {
  return std::chrono::milliseconds(gIdleMilliseconds.exchange(idle.count()));
}

void runLoop(const Loop& loop, int64_t bytes) {
  const bool small = loop.end - loop.begin < 2 || (bytes < kParallelBytes && !gTeamForEveryLoop.load());
  // The level, not omp_in_parallel(): a host's region of one thread counts too.
  int threads = small || omp_get_level() > 0 ? 1 : std::min(omp_get_max_threads(), omp_get_thread_limit());
  Team& t = team();
  threads -= std::max(0, t.callers.load(std::memory_order_relaxed) - 1);
  if (threads <= 1 || t.insideALoop()) return loop.run(loop.body, loop.begin, loop.end);
  t.run(loop, threads, gOwnBlocksOnly.load());
}

}  // namespace detail

HostCall::HostCall() { team().callers.fetch_add(1, std::memory_order_relaxed); }

HostCall::~HostCall() {
  if (team().callers.fetch_sub(1, std::memory_order_relaxed) == 1) gRests.fetch_add(1, std::memory_order_relaxed);
}

void parallelCopy(const void* source, void* const* destinations, int count, std::size_t bytes) {
  // Blocks small enough to share a frame among the threads, large enough that
  // a small image stays one plain copy.
  constexpr std::size_t kBlock = std::size_t{1} << 19;
  const auto* from = static_cast<const uint8_t*>(source);
  const int64_t blocks = static_cast<int64_t>((bytes + kBlock - 1) / kBlock);
  parallelFor(0, blocks, static_cast<int64_t>(kBlock) * (count + 1), [&](int64_t b) {
    const std::size_t offset = static_cast<std::size_t>(b) * kBlock;
    const std::size_t length = std::min(bytes - offset, kBlock);
    for (int i = 0; i < count; ++i) std::memcpy(static_cast<uint8_t*>(destinations[i]) + offset, from + offset, length);
  });
}

}  // namespace platform
