#pragma once
// Row-parallel loops: contiguous equal blocks, one per OpenMP thread. Bodies
// compute their own rows only, allocate nothing and share nothing mutable, so
// results are the same for any number of threads. The thread count is the
// host's setting; plug-in code never changes it.

#include <cstdint>

namespace platform {

template <class Body>
void parallelFor(int64_t begin, int64_t end, const Body& body) {
#pragma omp parallel for schedule(static)
  for (int64_t i = begin; i < end; ++i) body(i);
}

}  // namespace platform
