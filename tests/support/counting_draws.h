#pragma once
// The library's generator started afresh, its draws counted: an effect run
// in-process with one of these draws the numbers the plug-in draws, and the
// count shows whether it drew as many.

#include <cstdint>

#include "platform/random.h"

namespace testsupport {

class CountingDraws {
 public:
  int operator()() {
    ++count_;
    return generator_.next();
  }
  int64_t count() const { return count_; }

 private:
  platform::RandomGenerator generator_;
  int64_t count_ = 0;
};

// Answers factor, 2 factor, 3 factor, ... modulo 32768, and counts: draws a
// test can work out by hand.
struct ScriptedDraws {
  int factor;
  int64_t count = 0;
  int operator()() { return int((++count * factor) % 32768); }
};

}  // namespace testsupport
