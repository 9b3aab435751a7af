#pragma once
// Zero-filled memory from the C heap: plain data (pixels, maps, tables of
// numbers) in buffers owned by a unique_ptr, objects and arrays of objects
// made by create and createArray. No state is ever left holding stale heap
// content, and a size that cannot be had is null rather than an exception.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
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

namespace detail {

// Zero-filled room for `count` objects of T (at least one), aligned as T
// asks; null when its size cannot be formed or the memory is not there.
// sizeof(T) is a multiple of alignof(T): the size is one too, as
// aligned_alloc asks, with no rounding that could pass the largest size.
template <class T>
void* zeroedRoom(std::size_t count) noexcept {
  static_assert(sizeof(T) % alignof(T) == 0);
  if (count == 0) count = 1;
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  const std::size_t bytes = count * sizeof(T);
  void* room = nullptr;
  if constexpr (alignof(T) <= alignof(std::max_align_t)) {
    room = std::calloc(count, sizeof(T));
  } else {
    room = std::aligned_alloc(alignof(T), bytes);
    if (room != nullptr) std::memset(room, 0, bytes);
  }
  // Frame-sized blocks: their first writes take a few 2 MiB faults rather
  // than thousands of 4 KiB ones.
  if (room != nullptr && bytes >= 2 * kHugePageBytes) adviseHugePages(room, bytes);
  return room;
}

}  // namespace detail

// count elements of T, zero-filled (a count of 0 is a valid empty buffer);
// null when the byte count overflows or the memory is not there.
template <class T>
Buffer<T> allocateZeroed(int64_t count) {
  if (count < 0 || static_cast<uint64_t>(count) > SIZE_MAX) return nullptr;
  return Buffer<T>(static_cast<T*>(detail::zeroedRoom<T>(static_cast<std::size_t>(count))));
}

// One T on the C heap, made from `args` (value-initialised without them), or
// null when the memory is not there. Not new (std::nothrow): the C++
// library's form throws and catches inside, and a thread's first throw
// allocates its exception data, which ends the process when memory is short.
template <class T, class... Args>
T* create(Args&&... args) noexcept {
  void* room = detail::zeroedRoom<T>(1);
  return room == nullptr ? nullptr : ::new (room) T{std::forward<Args>(args)...};
}

// Ends and frees what create made; null is nothing.
template <class T>
void destroy(T* object) noexcept {
  if (object == nullptr) return;
  object->~T();
  std::free(object);
}

// `count` value-initialised Ts on the C heap, freed with destroyArray; null
// when the memory is not there.
template <class T>
T* createArray(std::size_t count) noexcept {
  static_assert(std::is_trivially_destructible_v<T>, "destroyArray ends no object");
  auto* array = static_cast<T*>(detail::zeroedRoom<T>(count));
  // Numbers are already 0 in the zeroed room: a frame of them is left
  // untouched, its pages still unmapped.
  if constexpr (!std::is_arithmetic_v<T>) {
    if (array != nullptr) {
      for (std::size_t i = 0; i < count; ++i) ::new (array + i) T();
    }
  }
  return array;
}

// Frees what createArray made; null is nothing.
template <class T>
void destroyArray(T* array) noexcept {
  std::free(array);
}

}  // namespace platform
