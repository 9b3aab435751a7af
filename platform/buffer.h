#pragma once
// Zero-filled heap arrays owned by a unique_ptr: effect state is never left
// holding stale heap content, and a size that cannot be had is a null buffer
// rather than an exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "platform/pages.h"

namespace platform {

struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

// A byte or element count formed from image sizes: the product of the
// factors, or -1 when a factor is negative or the product passes the largest
// signed 64-bit value. allocateZeroed refuses -1: a size that cannot be
// formed is a failed allocation, never a wrapped one.
template <class... Factors>
constexpr int64_t byteCount(Factors... factors) {
  int64_t product = 1;
  for (const int64_t factor : {static_cast<int64_t>(factors)...}) {
    if (factor < 0 || __builtin_mul_overflow(product, factor, &product)) return -1;
  }
  return product;
}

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
  Buffer<T> buffer(static_cast<T*>(std::calloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes), 1)));
  // Frame-sized blocks: their first writes take a few 2 MiB faults rather
  // than thousands of 4 KiB ones.
  if (buffer != nullptr && bytes >= 2 * kHugePageBytes) adviseHugePages(buffer.get(), static_cast<std::size_t>(bytes));
  return buffer;
}

// One T on the C heap, made from `args` (value-initialised without them), or
// null when the memory is not there. Not new (std::nothrow): the C++
// library's form throws and catches inside, and a thread's first throw
// allocates its exception data, which ends the process when memory is short.
template <class T, class... Args>
T* create(Args&&... args) noexcept {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  void* block = std::calloc(1, sizeof(T));
  return block == nullptr ? nullptr : ::new (block) T{std::forward<Args>(args)...};
}

// Ends and frees what create made; null is nothing.
template <class T>
void destroy(T* object) noexcept {
  if (object == nullptr) return;
  object->~T();
  std::free(object);
}

}  // namespace platform
