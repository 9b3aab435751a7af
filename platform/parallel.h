#pragma once
// Row-parallel loops: contiguous equal blocks, one per OpenMP thread. Bodies
// compute their own rows only, allocate nothing and share nothing mutable, so
// results are the same for any number of threads. The thread count is the
// host's setting; plug-in code never changes it.

#include <cstddef>
#include <cstdint>

namespace platform {

template <class Body>
void parallelFor(int64_t begin, int64_t end, const Body& body) {
#pragma omp parallel for schedule(static)
  for (int64_t i = begin; i < end; ++i) body(i);
}

}  // namespace platform

namespace platform {

// Copies `bytes` bytes from `source` into each of `count` destinations, in
// blocks dealt over the threads; every destination ends byte-identical to a
// plain memcpy. Reading each block once for all destinations keeps a frame
// that goes to several buffers to one read.
void parallelCopy(const void* source, void* const* destinations, int count, std::size_t bytes);

inline void parallelCopy(void* destination, const void* source, std::size_t bytes) {
  parallelCopy(source, &destination, 1, bytes);
}

}  // namespace platform
