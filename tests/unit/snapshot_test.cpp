// A frame's clamp writes a slot back only over the value it read: a value a
// host thread writes between the clamp's read and its write-back is the one
// that stays. The moment is made, not waited for: the slots lie on a page of
// their own, write-protected, so the write-back faults; the fault handler,
// standing for the host's thread, writes its value, opens the page, and the
// write-back runs again.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <new>

#include "shell/params.h"

namespace {

constexpr std::size_t kSlots = 3;
constexpr std::size_t kRaced = 1;  // the slot outside [0, 1]; the others stay inside

struct Page {
  void* start = nullptr;
  std::size_t bytes = 0;
  shell::ParamSlot* slots = nullptr;
  float hostWrites = 0;
  int faults = 0;
  struct sigaction previous {};
};
Page* gPage = nullptr;

void onFault(int, siginfo_t* info, void*) {
  Page& page = *gPage;
  const auto* at = static_cast<const char*>(info->si_addr);
  const auto* start = static_cast<const char*>(page.start);
  if (at < start || at >= start + page.bytes) {
    // Not the test's: the fault comes again, to the handler before it.
    ::sigaction(SIGSEGV, &page.previous, nullptr);
    return;
  }
  ++page.faults;
  ::mprotect(page.start, page.bytes, PROT_READ | PROT_WRITE);
  page.slots[kRaced].value.store(page.hostWrites, std::memory_order_relaxed);
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(ParameterSnapshot, AValueTheHostWritesBetweenTheReadAndTheWriteBackStays) {
  constexpr float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float stored, clamped, hostWrites;
  } cases[] = {{1.5f, 1.0f, 0.25f},  {-0.5f, 0.0f, 0.75f}, {kNaN, 0.0f, 0.5f},
               {kInf, 1.0f, 0.0f},   {-kInf, 0.0f, 1.0f},  {-0.0f, 0.0f, 0.125f},
               // What the host writes stays as written, in range or not.
               {2.0f, 1.0f, 3.0f},   {-1.0f, 0.0f, kNaN}};
  Page page;
  page.bytes = std::size_t(::sysconf(_SC_PAGESIZE));
  page.start = ::mmap(nullptr, page.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page.start, MAP_FAILED);
  page.slots = static_cast<shell::ParamSlot*>(page.start);
  for (std::size_t i = 0; i < kSlots; ++i) new (&page.slots[i]) shell::ParamSlot{};
  gPage = &page;
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGSEGV, &action, &page.previous), 0);

  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " with " << c.hostWrites << " written in between");
    const float inside[kSlots] = {0.3f, c.stored, 0.6f};
    for (std::size_t i = 0; i < kSlots; ++i) page.slots[i].value.store(inside[i], std::memory_order_relaxed);
    page.hostWrites = c.hostWrites;
    page.faults = 0;
    ASSERT_EQ(::mprotect(page.start, page.bytes, PROT_READ), 0);
    const shell::ParameterSnapshot values = shell::takeParameterSnapshot({page.slots, kSlots});
    ::mprotect(page.start, page.bytes, PROT_READ | PROT_WRITE);

    // The write-back came, once, and found the host's value there.
    EXPECT_EQ(page.faults, 1);
    EXPECT_EQ(bits(page.slots[kRaced].value.load()), bits(c.hostWrites));
    // The frame has the value it read, clamped.
    ASSERT_EQ(values.count, kSlots);
    EXPECT_EQ(bits(values.value[kRaced]), bits(c.clamped));
    for (std::size_t i : {std::size_t{0}, kSlots - 1}) {
      EXPECT_EQ(values.value[i], inside[i]);
      EXPECT_EQ(page.slots[i].value.load(), inside[i]);
    }
  }
  ::sigaction(SIGSEGV, &page.previous, nullptr);
  gPage = nullptr;
  ::munmap(page.start, page.bytes);
}

}  // namespace
