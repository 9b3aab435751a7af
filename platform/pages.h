#pragma once
// Large zero-filled buffers straight from the kernel, on 2 MiB boundaries and
// marked for transparent huge pages: a frame-sized buffer written for the
// first time then takes a few faults of 2 MiB instead of thousands of 4 KiB
// ones (frames that write such a buffer for the first time cost about what
// later ones do). Like allocateZeroed, untouched pages cost no memory, and a
// size that cannot be had is a null buffer. Buffers under 2 MiB, or a kernel
// that refuses the mapping, get the C allocator's zero-filled memory instead;
// one that refuses huge pages gets ordinary pages.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

inline constexpr std::size_t kHugePageBytes = std::size_t{1} << 21;

// Releases a buffer allocatePages made: a mapping of `mappedBytes`, or, when
// that is 0, the C allocator's block.
struct PagesDeleter {
  std::size_t mappedBytes = 0;
  void operator()(void* p) const noexcept;
};

template <class T>
using PageBuffer = std::unique_ptr<T[], PagesDeleter>;

namespace detail {
// `bytes` zero-filled bytes (at least one); null when they cannot be had.
// Sets `mappedBytes` to the mapping's length, or 0 for the C allocator's block.
void* allocatePageBytes(std::size_t bytes, std::size_t& mappedBytes) noexcept;
}  // namespace detail

// Marks the whole 2 MiB pages inside a block of the C allocator of `bytes`
// bytes for huge pages, when it has at least one: the bytes stay what they
// are, the first writes fault them in 2 MiB at a time.
void adviseHugePages(void* block, std::size_t bytes) noexcept;

// count elements of T, zero-filled; null when the byte count overflows or
// the memory is not there.
template <class T>
PageBuffer<T> allocatePages(int64_t count) {
  if (count < 0) return nullptr;
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(count), uint64_t{sizeof(T)}, &bytes) || bytes > SIZE_MAX / 2) {
    return nullptr;
  }
  std::size_t mapped = 0;
  void* p = detail::allocatePageBytes(static_cast<std::size_t>(bytes), mapped);
  return PageBuffer<T>(static_cast<T*>(p), PagesDeleter{mapped});
}

}  // namespace platform
