#include "platform/parallel.h"

#include <omp.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>

#include "platform/buffer.h"
#include "platform/helper_thread.h"
#include "platform/wait_word.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using detail::kParts;
using detail::WaitWord;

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

// Loops of this many host threads at once share the team; a loop beyond
// them runs on its own thread.
constexpr int kSlots = 64;

// Teams larger than this take no more threads: a block count must fit its
// field of a loop's head word.
constexpr int kLargestTeam = 1 << 16;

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

// No thread has this handle: glibc's are addresses.
constexpr pthread_t kNoThread = 0;

// Loops of host threads, each in a slot of its own while it runs (which
// thread's loop runs where: slots, blocks, parts).
//
// A host thread with a loop for the team owns a slot for it while it runs,
// and cuts the loop into one block per thread it asks for: block 0 its own,
// block t + 1 helper t's, each cut into parts. It runs its own block, then
// any part nobody has started, and waits for the rest. A helper runs its own
// block of every loop that asked for it, then any part nobody has started in
// them. The parts and their bounds stay what they are; only the thread that
// runs one changes. So a helper late for a loop (descheduled on a busy
// machine, or still on another host thread's loop) costs little; one that
// could not be started, or has ended, only leaves its parts to the others;
// and a host thread's loop starts at once, whatever other host threads' loops
// are doing, with the helpers they leave free.
class Slots {
 public:
  struct Slot;

  // A free slot, owned by the calling thread from now on; null when every
  // slot is taken.
  Slot* take() {
    uint64_t busy = busy_.load(std::memory_order_relaxed);
    for (;;) {
      if (busy == ~uint64_t{0}) return nullptr;
      const int free = __builtin_ctzll(~busy);
      if (busy_.compare_exchange_weak(busy, busy | uint64_t{1} << free)) {
        slots_[free].owner.store(::pthread_self(), std::memory_order_relaxed);
        return &slots_[free];
      }
    }
  }

  void giveBack(Slot& s) {
    s.owner.store(kNoThread, std::memory_order_relaxed);
    busy_.fetch_and(~(uint64_t{1} << (&s - slots_)));
  }

  bool ownedBy(pthread_t thread) const {
    for (uint64_t busy = busy_.load(std::memory_order_relaxed); busy != 0; busy &= busy - 1) {
      if (slots_[__builtin_ctzll(busy)].owner.load(std::memory_order_relaxed) == thread) return true;
    }
    return false;
  }

  // Room in the slot for the words of `blocks` blocks; false when it cannot
  // be had.
  static bool makeRoom(Slot& s, int blocks) {
    Claims* now = s.claims.load(std::memory_order_relaxed);
    if (now != nullptr && now->capacity >= blocks) return true;
    // The C allocator's, as everything of the team's: no failure throws.
    BlockWord* words = createArray<BlockWord>(std::size_t(blocks));
    auto* claims = words == nullptr ? nullptr : create<Claims>(blocks, words, now);
    if (claims == nullptr) {
      destroyArray(words);
      return false;
    }
    s.claims.store(claims, std::memory_order_release);
    return true;
  }

  // Posts `loop` in the owner's slot, cut into `blocks` blocks; answers its
  // number.
  static uint64_t publish(Slot& s, const detail::Loop& loop, int blocks, bool takeOver) {
    const uint64_t number = ++s.loops;
    s.loop = loop;
    s.finished.reset(0);
    // The owner's first part is its own from the start.
    BlockWord* words = s.claims.load(std::memory_order_relaxed)->words;
    for (int b = 0; b < blocks; ++b) {
      words[b].word.store(number << kPartBits | (b == 0 ? 1 : 0), std::memory_order_relaxed);
    }
    // The head, stored last, publishes all of it to whoever reads it.
    s.head.store(Head{number, takeOver, blocks}.word());
    return number;
  }

  // The owner's share of its loop `number`, then its wait for the rest.
  static void runAsOwner(Slot& s, uint64_t number, int blocks, bool takeOver) {
    runClaimed(s, blocks, 0, 0);
    runBlock(s, number, blocks, 0);
    if (takeOver) runUnstarted(s, number, blocks);
    const uint32_t total = uint32_t(blocks) * kParts;
    const auto done = [&] { return s.finished.load(std::memory_order_acquire) == total; };
    if (spin(done)) return;
    for (uint32_t seen; (seen = s.finished.load()) != total;) s.finished.sleepWhile(seen, std::chrono::nanoseconds::max());
  }

  // Helper `helper`'s round over the loops running now: its own block of
  // each loop that asked for it, then what nobody has started in them.
  // Answers whether it ran anything.
  bool work(int helper, uint64_t round) {
    const uint64_t busy = busy_.load();
    if (busy == 0) return false;
    // Each round starts at the next busy slot, and each helper at another
    // than the helper before it: no host thread's loops come first for every
    // helper, or in every round.
    uint64_t from = busy;
    for (uint64_t skip = (round + uint64_t(helper)) % uint64_t(__builtin_popcountll(busy)); skip > 0; --skip) {
      from &= from - 1;
    }
    const int first = __builtin_ctzll(from);
    const uint64_t turned = std::rotr(busy, first);
    const int own = helper + 1;
    bool ran = false;
    for (int pass = 0; pass < 2; ++pass) {
      for (uint64_t left = turned; left != 0; left &= left - 1) {
        Slot& s = slots_[(__builtin_ctzll(left) + first) % kSlots];
        const Head head = Head::of(s.head.load());
        if (own >= head.blocks) continue;
        if (pass == 0) {
          ran = runBlock(s, head.number, head.blocks, own) || ran;
        } else if (head.takeOver) {
          ran = runUnstarted(s, head.number, head.blocks) || ran;
        }
      }
    }
    return ran;
  }

 private:
  static constexpr int kPartBits = 8;
  static_assert(kParts < (1 << kPartBits));
  static_assert(kSlots == 64, "a slot a bit of busy_");

  // Where one block of a loop stands: the loop's number, shifted, and how many
  // of the block's parts have been started.
  struct alignas(64) BlockWord {
    std::atomic<uint64_t> word{0};
  };

  // The block words of a slot's loops of up to `capacity` blocks. Those of
  // smaller loops stay: a helper late for an old loop may still read them.
  struct Claims {
    int capacity = 0;
    BlockWord* words = nullptr;
    Claims* smaller = nullptr;
  };

  // A loop's number, whether its blocks may be taken over, and its number of
  // blocks, in one word.
  struct Head {
    static constexpr int kBlockBits = 17;
    static_assert(kLargestTeam < (1 << kBlockBits));
    static Head of(uint64_t word) {
      return {word >> (kBlockBits + 1), (word >> kBlockBits & 1) != 0, int(word & ((1u << kBlockBits) - 1))};
    }
    uint64_t word() const { return number << (kBlockBits + 1) | uint64_t(takeOver) << kBlockBits | uint64_t(blocks); }
    uint64_t number;
    bool takeOver;
    int blocks;
  };

 public:
  struct alignas(64) Slot {
    std::atomic<uint64_t> head{0};
    std::atomic<Claims*> claims{nullptr};
    detail::Loop loop{};
    std::atomic<pthread_t> owner{kNoThread};
    uint64_t loops = 0;  // owners only: loops run in this slot so far
    alignas(64) WaitWord finished;  // parts of the current loop done
  };

 private:
  // Starts the next part of block `block` of loop `number`; answers its index,
  // or -1 when every part has been started or the loop is over.
  static int claim(BlockWord& block, uint64_t number) {
    uint64_t word = block.word.load(std::memory_order_relaxed);
    for (;;) {
      if (word >> kPartBits != number || (word & ((1u << kPartBits) - 1)) >= uint64_t(kParts)) return -1;
      if (block.word.compare_exchange_weak(word, word + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        return int(word & ((1u << kPartBits) - 1));
      }
    }
  }

  // A claimed part: the claim shows the loop still running, so what was
  // posted with it holds.
  static void runClaimed(Slot& s, int blocks, int block, int part) {
    runPart(s.loop, block, blocks, part);
    s.finished.countTowards(uint32_t(blocks) * kParts);
  }

  // Runs the parts of block `block` of the slot's loop `number` that nobody
  // has started; answers whether it ran any.
  static bool runBlock(Slot& s, uint64_t number, int blocks, int block) {
    Claims& claims = *s.claims.load(std::memory_order_acquire);
    if (block >= std::min(blocks, claims.capacity)) return false;
    bool ran = false;
    for (int part; (part = claim(claims.words[block], number)) >= 0; ran = true) runClaimed(s, blocks, block, part);
    return ran;
  }

  // Runs every part of the slot's loop `number` that nobody has started, from
  // the last block back: the last blocks are those of the helpers posted last.
  static bool runUnstarted(Slot& s, uint64_t number, int blocks) {
    bool ran = false;
    for (int b = blocks - 1; b >= 0; --b) ran = runBlock(s, number, blocks, b) || ran;
    return ran;
  }

  alignas(64) std::atomic<uint64_t> busy_{0};  // the slots whose owner is running a loop
  Slot slots_[kSlots];
};

// One helper thread's record. Records are made as they are first needed and
// never freed: a late thread may still read one.
struct alignas(64) Helper {
  int index = 0;  // its block of a loop is index + 1
  std::atomic<Helper*> next{nullptr};
  std::atomic<pthread_t> thread{kNoThread};  // its thread's while it runs
  // Bumped by 2 with each post, for its spin and its sleep; bit 0 set while
  // no thread runs it (before its first start, and once it has ended).
  WaitWord posts{1};
  // Its thread's only (and its starter's before it starts):
  uint64_t rounds = 0;
  cpu_set_t cores{};  // the callers' cores it was put on
};

// The helpers' lives: made and started as loops ask for them, ended after
// the idle time without a loop, started again by the next loop that asks.
class Helpers {
 public:
  using Body = void* (*)(void*);

  bool includes(pthread_t thread) const {
    for (const Helper* h = first_.load(std::memory_order_acquire); h != nullptr;
         h = h->next.load(std::memory_order_acquire)) {
      if (h->thread.load(std::memory_order_relaxed) == thread) return true;
    }
    return false;
  }

  // Makes sure helpers 0 .. wanted - 1 run, on `cores`; answers how many run
  // from the first on: fewer when a thread or its memory cannot be had.
  // After a thread could not be started, none is tried again for a while: a
  // host at its cap on threads pays for one refusal now and then, not for
  // some on every loop.
  int start(int wanted, const detail::CallersCores& cores, Body body) {
    for (int i = 0; i < wanted; ++i) {
      Helper* h = record(i);
      if (h == nullptr) return i;
      if ((h->posts.load() & 1) == 0) continue;
      if (Clock::now().time_since_epoch().count() < noStartBefore_.load(std::memory_order_relaxed)) return i;
      if (!keepRunning(*h, cores, body)) return i;
    }
    return wanted;
  }

  // A new loop for helpers 0 .. count - 1: each looks at the loops running now.
  void post(int count, const detail::CallersCores& cores, Body body) {
    Helper* h = first_.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i, h = h->next.load(std::memory_order_acquire)) {
      // One that ended after the loop's start saw it running is started again.
      if ((h->posts.add(2) & 1) != 0) keepRunning(*h, cores, body);
    }
  }

  int running() const { return running_.load(); }

  // On the helper's thread: sleeps until a post after `seen` (true), or until
  // the helper has had none for the idle time and has ended (false): from
  // then on its record is the next starter's. The last helper to end leaves
  // the team idle, and the next caller's cores start the team's anew.
  bool sleep(Helper& h, uint32_t seen, detail::CallersCores& cores) {
    const auto until = Clock::now() + std::chrono::milliseconds(gIdleMilliseconds.load(std::memory_order_relaxed));
    for (;;) {
      if (h.posts.load() != seen) return true;
      const auto now = Clock::now();
      if (now < until) {
        h.posts.sleepWhile(seen, until - now);
        continue;
      }
      // A later thread may be given the same handle.
      h.thread.store(kNoThread, std::memory_order_relaxed);
      if (h.posts.replace(seen, seen | 1)) {
        if (running_.fetch_sub(1) == 1) cores.forget();
        return false;
      }
      h.thread.store(::pthread_self(), std::memory_order_relaxed);
      return true;
    }
  }

 private:
  // Helper `index`, its record made if it has none; null when the memory is
  // not there.
  Helper* record(int index) {
    std::atomic<Helper*>* link = &first_;
    for (int i = 0;; ++i) {
      Helper* h = link->load(std::memory_order_acquire);
      if (h == nullptr) {
        Helper* made = create<Helper>();
        if (made == nullptr) return nullptr;
        made->index = i;
        if (link->compare_exchange_strong(h, made, std::memory_order_acq_rel)) {
          h = made;
        } else {
          destroy(made);
        }
      }
      if (i == index) return h;
      link = &h->next;
    }
  }

  // Starts the helper's thread if none runs it. Of several threads that find
  // it ended at once, the one that clears the mark starts it.
  bool keepRunning(Helper& h, const detail::CallersCores& cores, Body body) {
    if ((h.posts.load() & 1) == 0 || (h.posts.clearBits(1) & 1) == 0) return true;
    running_.fetch_add(1);
    const bool known = cores.get(h.cores);
    if (detail::startHelperThread(body, &h, known ? &h.cores : nullptr) == 0) return true;
    running_.fetch_sub(1);
    h.posts.setBits(1);
    noStartBefore_.store((Clock::now() + detail::kThreadRetry).time_since_epoch().count(), std::memory_order_relaxed);
    return false;
  }

  std::atomic<Helper*> first_{nullptr};  // then each helper's next
  std::atomic<Clock::rep> noStartBefore_{0};
  std::atomic<int> running_{0};  // helpers whose thread runs
};

// The library's team: helper threads that run parts of the loops host
// threads post, several loops at once, on the cores of the host threads that
// call.
class Team {
 public:
  // Host calls inside the library now (HostCall).
  std::atomic<int> hostCalls{0};

  // A loop started from a body, on a helper or on the owner of a loop, runs
  // where it is rather than wait for the team it is part of. (Not a
  // thread_local: in a library loaded at run time, each thread's first touch
  // of one allocates.)
  bool insideALoop() const {
    const pthread_t me = ::pthread_self();
    return slots_.ownedBy(me) || helpers_.includes(me);
  }

  // Adds the calling thread's cores to the team's; answers how many the
  // team's hold (0: not known).
  int addCaller() { return cores_.addCaller(); }

  int runningHelpers() const { return helpers_.running(); }

  // The last helper to end counts itself out before it has the cores
  // forgotten: idle is both.
  bool wentIdle() const { return helpers_.running() == 0 && cores_.forgotten(); }

  // Runs `loop` on the calling thread and up to `helpers` helpers; with
  // `ownBlocksOnly` every thread runs its own block and no other.
  void run(const detail::Loop& loop, int helpers, bool ownBlocksOnly) {
    helpers = helpers_.start(helpers, cores_, helperThread);
    Slots::Slot* slot = helpers == 0 ? nullptr : slots_.take();
    if (slot != nullptr && !Slots::makeRoom(*slot, helpers + 1)) {
      slots_.giveBack(*slot);
      slot = nullptr;
    }
    if (slot == nullptr) return loop.run(loop.body, loop.begin, loop.end);
    const uint64_t number = Slots::publish(*slot, loop, helpers + 1, !ownBlocksOnly);
    helpers_.post(helpers, cores_, helperThread);
    Slots::runAsOwner(*slot, number, helpers + 1, !ownBlocksOnly);
    slots_.giveBack(*slot);
  }

 private:
  static void* helperThread(void* helper);

  void serve(Helper& h) {
    h.thread.store(::pthread_self(), std::memory_order_relaxed);
    // The posts are read before each round: a loop that the round misses is
    // posted after the read, and the wait below sees it.
    uint32_t seen = h.posts.load();
    for (;;) {
      // The callers' cores changed since: a caller brought more, or they
      // started anew after an idle pause while this helper was starting.
      if (cpu_set_t now; cores_.get(now) && !CPU_EQUAL(&now, &h.cores)) {
        h.cores = now;
        detail::moveCallingThread(now);
      }
      while (slots_.work(h.index, h.rounds++)) {
      }
      const auto posted = [&] { return h.posts.load(std::memory_order_relaxed) != seen; };
      if (!spin(posted) && !helpers_.sleep(h, seen, cores_)) return;
      seen = h.posts.load();
    }
  }

  Slots slots_;
  Helpers helpers_;
  detail::CallersCores cores_;
};

// Never destroyed: the team's threads may still wait on it while the process
// exits. Constant-initialised, so that no thread waits for another to make it.
constinit Team gTeam;

void* Team::helperThread(void* helper) {
  detail::settleHelperThread();
  gTeam.serve(*static_cast<Helper*>(helper));
  return nullptr;
}

// A child of fork has none of the parent's threads, and other threads of the
// parent may have been inside loops: the child starts with a team of none, in
// the same place (what the old one held is left behind).
pthread_once_t gForkHandlerRegistration = PTHREAD_ONCE_INIT;

Team& team() {
  ::pthread_once(&gForkHandlerRegistration, [] { ::pthread_atfork(nullptr, nullptr, [] { ::new (&gTeam) Team; }); });
  return gTeam;
}

}  // namespace

namespace detail {

bool setTeamForEveryLoop(bool on) { return gTeamForEveryLoop.exchange(on); }

bool setOwnBlocksOnly(bool on) { return gOwnBlocksOnly.exchange(on); }

std::chrono::milliseconds setIdleTime(std::chrono::milliseconds idle) {
  return std::chrono::milliseconds(gIdleMilliseconds.exchange(idle.count()));
}

int runningHelpers() { return team().runningHelpers(); }

bool teamWentIdle() { return team().wentIdle(); }

void runLoop(const Loop& loop, int64_t bytes) {
  const bool small = loop.end - loop.begin < 2 || (bytes < kParallelBytes && !gTeamForEveryLoop.load());
  // The level, not omp_in_parallel(): a host's region of one thread counts too.
  const int threads =
      small || omp_get_level() > 0 ? 1 : std::min({omp_get_max_threads(), omp_get_thread_limit(), kLargestTeam});
  Team& t = team();
  // Each other host call inside the library keeps a core for itself.
  const int calls = std::max(1, t.hostCalls.load(std::memory_order_relaxed));
  if (threads - calls <= 0 || t.insideALoop()) return loop.run(loop.body, loop.begin, loop.end);
  // More threads than the callers' cores only make the owner wait.
  const int cores = t.addCaller();
  const int helpers = std::min(threads, cores > 0 ? cores : threads) - calls;
  if (helpers <= 0) return loop.run(loop.body, loop.begin, loop.end);
  t.run(loop, helpers, gOwnBlocksOnly.load());
}

}  // namespace detail

HostCall::HostCall() { team().hostCalls.fetch_add(1, std::memory_order_relaxed); }

HostCall::~HostCall() {
  if (team().hostCalls.fetch_sub(1, std::memory_order_relaxed) == 1) gRests.fetch_add(1, std::memory_order_relaxed);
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
