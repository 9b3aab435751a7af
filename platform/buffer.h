#pragma once
// Zero-filled heap arrays owned by a unique_ptr: effect state is never left
// holding stale heap content, and a size that cannot be had is a null buffer
// rather than an exception.

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform {

struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

// count elements of T, zero-filled (at least one byte is taken, so a count of
// 0 is a valid empty buffer); null when the byte count overflows or the memory
// is not there.
template <class T>
Buffer<T> allocateZeroed(int64_t count) {
  if (count < 0) return nullptr;
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(count), uint64_t{sizeof(T)}, &bytes) || bytes > SIZE_MAX) {
    return nullptr;
  }
  return Buffer<T>(static_cast<T*>(std::calloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes), 1)));
}

}  // namespace platform
