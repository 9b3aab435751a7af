// The frame pass. Output pixel (x, y) reads row y of the history and nothing
// else, so one row-parallel pass writes each row of the newest slot and then
// reads it; the rows stay in cache between the two. A pixel's brightness is
// all that picks its source, so the slot and the shift come from 256-entry
// tables built once per frame and eye.

#include <array>
#include <cstring>

#include "effects/timescratch/frame.h"
#include "effects/timescratch/hooks.h"
#include "platform/parallel.h"
#include "shell/eye_mix.h"
#include "shell/luma_table.h"

namespace timescratch {
namespace {

// The history update composites the input eye with itself: the slot is both
// its destination and its second source, and the composite copies the input
// there first. Under "plus" a 4-byte slot is then the input eye exactly; a
// 3-byte slot, composited by "over", maps every byte through one table,
// taken from the composite itself called the same way.
std::array<uint8_t, 256> overWithItself(int32_t amount) {
  std::array<uint8_t, 256 * 3> ramp{}, folded{};
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i / 3);
  shell::compositeFrames(folded.data(), ramp.data(), folded.data(), 256, 1, 3, amount, platform::AlphaType::Plus);
  std::array<uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = folded[i * 3];
  return table;
}

// One eye's choice by brightness: the history frame read and the column
// shift before the clamp.
struct EyeRule {
  std::array<const uint8_t*, 256> slot;
  std::array<int32_t, 256> shift;
};

struct Pass {
  int64_t width;
  int64_t height;
  const uint8_t* in[2];
  uint8_t* out[2];
  uint8_t* newest[2];
  EyeRule rule[2];
  std::array<uint8_t, 256> fold;  // 3-byte pixels
};

template <class V>
EyeRule ruleFor(const Controls& c, const HistoryRing& ring, int eye) {
  const auto& slots = eye == 0 ? ring.eye1 : ring.eye2;
  EyeRule rule{};
  for (int32_t L = 0; L < 256; ++L) {
    const int32_t slot = slotOf<V>(c, L);
    rule.slot[L] = ring.written[slot] ? slots[slot].get() : ring.blank.get();
    rule.shift[L] = shiftOf<V>(c, c.strength[eye], L);
  }
  return rule;
}

template <int Bpp>
inline void copyPixel(uint8_t* to, const uint8_t* from) {
  if constexpr (Bpp == 4) {
    uint32_t word;
    std::memcpy(&word, from, 4);
    std::memcpy(to, &word, 4);
  } else {
    std::memcpy(to, from, Bpp);
  }
}

template <int Bpp>
void scratchRow(const Pass& p, int eye, int64_t y) {
  const int64_t rowBytes = p.width * Bpp, at = y * rowBytes;
  const uint8_t* in = p.in[eye] + at;
  uint8_t* newest = p.newest[eye] + at;
  if constexpr (Bpp == 4) {
    std::memcpy(newest, in, static_cast<std::size_t>(rowBytes));
  } else {
    for (int64_t i = 0; i < rowBytes; ++i) newest[i] = p.fold[in[i]];
  }
  const EyeRule& rule = p.rule[eye];
  uint8_t* out = p.out[eye] + at;
  const int64_t last = p.width - 1;
  for (int64_t x = 0; x < p.width; ++x) {
    const uint8_t* pixel = in + x * Bpp;
    const int32_t L = shell::lumaTable[pixel[0] + pixel[1] + pixel[2]];
    int64_t from = x + rule.shift[L];
    from = from >= last ? last : from;
    from = from < 0 ? 0 : from;
    copyPixel<Bpp>(out + x * Bpp, rule.slot[L] + at + from * Bpp);
  }
}

template <int Bpp>
void scratchRows(const Pass& p) {
  // Per row and eye: the input read, the newest slot written, history read, the output written.
  platform::parallelFor(0, p.height, 2 * 4 * p.width * Bpp, [&p](int64_t y) {
    scratchRow<Bpp>(p, 0, y);
    scratchRow<Bpp>(p, 1, y);
  });
}

}  // namespace

template <class V>
void runEffect(ScratchState& state, std::span<const float, V::kCount> values, const shell::Eyes& eyes) {
  HistoryRing& ring = state.ring;
  ring.index = wrapSlot(ring.index + 1);
  ring.written[ring.index] = true;
  const Controls c = advanceControls<V>(state.smoothed, values, ring.index);

  Pass p{};
  p.width = state.width;
  p.height = state.height;
  p.in[0] = eyes.input[0];
  p.in[1] = eyes.input[1];
  p.out[0] = eyes.output[0];
  p.out[1] = eyes.output[1];
  p.newest[0] = ring.eye1[ring.index].get();
  p.newest[1] = ring.eye2[ring.index].get();
  for (int eye = 0; eye < 2; ++eye) p.rule[eye] = ruleFor<V>(c, ring, eye);
  if (state.bytesPerPixel == 3) {
    p.fold = overWithItself(c.amount);
    scratchRows<3>(p);
  } else {
    scratchRows<4>(p);
  }
}

template void runEffect<Variation1>(ScratchState&, std::span<const float, Variation1::kCount>, const shell::Eyes&);
template void runEffect<Variation2>(ScratchState&, std::span<const float, Variation2::kCount>, const shell::Eyes&);

template <class V>
int frameHook(const shell::FrameContext& frame) {
  runEffect<V>(stateOf(frame), frame.valuesOf<V::kCount>(), frame.eyes);
  return 0;
}

template int frameHook<Variation1>(const shell::FrameContext&);
template int frameHook<Variation2>(const shell::FrameContext&);

}  // namespace timescratch
