#pragma once
// The instance state both time-scratch deliverables share, kept behind
// PlugObj::effect, and its halves of instance creation.

#include <array>
#include <cstdint>

#include "effects/timescratch/controls.h"
#include "platform/buffer.h"
#include "platform/pages.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace timescratch {

// Each eye's last 64 input frames; slot `index` holds the newest, slot
// (index - n) mod 64 the one from n frames before. Slots never written are
// black, alpha included.
struct HistoryRing {
  int32_t index;
  std::array<platform::PageBuffer<uint8_t>, kHistorySlots> eye1;
  std::array<platform::PageBuffer<uint8_t>, kHistorySlots> eye2;
  // Read in place of a slot not yet written, which holds the same zeros: a
  // slot read before it is written would take the system's shared zero page
  // and pay for it again, with every thread's mapping flushed, when its
  // frame comes. The blank frame is never written and costs no memory; on
  // huge pages, the first frame maps it in a few faults.
  std::array<bool, kHistorySlots> written;
  platform::PageBuffer<uint8_t> blank;
};

struct ScratchState {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;  // of every history frame
  HistoryRing ring;
  Smoothed smoothed;
};

// The state behind an instance or a frame.
inline ScratchState& stateOf(auto& owner) { return shell::effectState<ScratchState>(owner); }

// Before the parameter slots: the state, its 128 history frames and the
// blank one, from the system zero-filled (the pages of a frame cost nothing
// until it is written: 1 GB of history at 1080p, 4 GB at 4K). They are on
// huge pages where the kernel has them, so that the frame that writes a
// history frame first faults it in at about the cost of copying it. When one
// cannot be had, all are released again and the answer is -1.
int setupHistory(shell::PlugObj& obj);
// After fMultiReady: the ring index and the smoothed fields from the
// deliverable's defaults.
template <class V>
int setupControls(shell::PlugObj& obj);

}  // namespace timescratch
