#pragma once
// Where the effect's random numbers come from: the library's generator in the
// plug-in; tests hand in one of their own to script or count the draws.

#include "platform/random.h"

namespace painterly {

class RandomDraw {
 public:
  RandomDraw() = default;
  // `source()` answers the next number; it must outlive the draw.
  template <class Source>
  explicit RandomDraw(Source& source)
      : next_([](void* s) { return (*static_cast<Source*>(s))(); }), source_(&source) {}

  int operator()() const { return next_(source_); }

 private:
  int (*next_)(void*) = [](void*) { return platform::nextRandom(); };
  void* source_ = nullptr;
};

}  // namespace painterly
