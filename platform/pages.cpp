#include "platform/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr std::size_t roundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

}  // namespace

void PagesDeleter::operator()(void* p) const noexcept {
  if (mappedBytes != 0) {
    ::munmap(p, mappedBytes);
  } else {
    std::free(p);
  }
}

void adviseHugePages(void* block, std::size_t bytes) noexcept {
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = roundUp(begin, kHugePageBytes);
  const std::uintptr_t end = (begin + bytes) / kHugePageBytes * kHugePageBytes;
  if (block == nullptr || end <= first) return;
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

namespace detail {

void* allocatePageBytes(std::size_t bytes, std::size_t& mappedBytes) noexcept {
  mappedBytes = 0;
  if (bytes >= kHugePageBytes) {
    // Huge pages cover the buffer's whole 2 MiB pages, and its last partial
    // one too when that wastes at most an eighth of the buffer.
    const std::size_t whole = bytes / kHugePageBytes * kHugePageBytes;
    const std::size_t upTo = roundUp(bytes, kHugePageBytes);
    const std::size_t huge = (upTo - bytes) * 8 <= bytes ? upTo : whole;
    const auto pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = huge > bytes ? huge : roundUp(bytes, pageBytes);
    // Mapped one huge page longer, then trimmed to start on a boundary.
    void* raw = ::mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      auto* base = static_cast<uint8_t*>(raw);
      const auto address = reinterpret_cast<std::uintptr_t>(base);
      uint8_t* start = base + (roundUp(address, kHugePageBytes) - address);
      uint8_t* end = start + length;
      if (start != base) ::munmap(base, static_cast<std::size_t>(start - base));
      if (base + length + kHugePageBytes != end) {
        ::munmap(end, static_cast<std::size_t>(base + length + kHugePageBytes - end));
      }
      // Without huge pages (none in this kernel, or switched off) the pages
      // are ordinary ones: slower to fault in, the same bytes.
      (void)::madvise(start, huge, MADV_HUGEPAGE);
      mappedBytes = length;
      return start;
    }
  }
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

}  // namespace detail
}  // namespace platform
