#pragma once
// Our stand-in for the C library's rand: outputs 0 to 32767 from a fixed
// starting state. The plug-ins never seed it.

#include <atomic>
#include <cstdint>

namespace platform {

inline constexpr int kRandomMax = 32767;

// The linear congruential step of the C standard's sample rand.
constexpr uint32_t nextRandomState(uint32_t state) { return state * 1103515245u + 12345u; }
constexpr int randomOutput(uint32_t state) { return static_cast<int>((state >> 16) & 0x7FFFu); }

class RandomGenerator {
 public:
  static constexpr uint32_t kStartState = 1;
  // Safe when instances on several host threads draw at once.
  int next() noexcept;

 private:
  std::atomic<uint32_t> state_{kStartState};
};

// The library's one generator (each deliverable has its own copy).
int nextRandom() noexcept;

// Where an effect's random numbers come from: the library's generator in the
// plug-in; tests hand in one of their own to script or count the draws.
class RandomDraw {
 public:
  RandomDraw() = default;
  // `source()` answers the next number; it must outlive the draw.
  template <class Source>
  explicit RandomDraw(Source& source)
      : next_([](void* s) { return (*static_cast<Source*>(s))(); }), source_(&source) {}

  int operator()() const { return next_(source_); }

 private:
  int (*next_)(void*) = [](void*) { return nextRandom(); };
  void* source_ = nullptr;
};

}  // namespace platform
