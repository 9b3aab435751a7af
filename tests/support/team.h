#pragma once
// Runs code linked into the test at a chosen team size, with every loop in the
// team however small its image, so that small frames take the same splits as
// large ones.

#include "platform/parallel.h"
#include "tests/support/frames.h"

namespace testsupport {

template <class Fn>
void withTeam(int threads, Fn&& fn) {
  const bool saved = platform::detail::setTeamForEveryLoop(threads > 1);
  withThreads(threads, fn);
  platform::detail::setTeamForEveryLoop(saved);
}

}  // namespace testsupport
