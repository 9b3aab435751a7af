/*
 * Reference time-scratch frame for one variation V. Each eye keeps a ring of 64 past frames, and
 * each frame call advances the ring, blends the new input into the current slot, eases eight
 * smoothed controls toward their new targets, then picks for every output pixel a slot and a
 * column from that pixel's brightness. The constructor seeds the controls from defaults; index(),
 * slot() and fields() expose the state for comparison. Window variations confine both shifts to
 * brightness ranges.
 */
#include "tests/timescratch/straight.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/timescratch/variation.h"
#include "shell/eye_mix.h"

namespace timescratch::testing {
namespace {

// Indices into fields_, in the order the header's fields() comment lists.
enum Field { kWarpMiddle, kWarpRange, kLumaMiddle, kLumaRange, kShiftEye1, kShiftEye2, kChangeLow, kChangeSpan };

// Truncates toward zero, so -2.7 becomes -2, not -3.
int32_t trunc32(float v) { return static_cast<int32_t>(std::trunc(v)); }

}  // namespace

template <class V>
StraightScratch<V>::StraightScratch(int32_t width, int32_t height, int32_t bytesPerPixel,
                                    const std::array<float, V::kCount>& d)
    : width_(width), height_(height), bpp_(bytesPerPixel) {
  for (auto& ring : history_) {
    // Slots not yet written read as all-zero bytes.
    ring.assign(64, std::vector<uint8_t>(std::size_t(width) * std::size_t(height) * std::size_t(bytesPerPixel), 0));
  }
  if constexpr (V::kWindows) {
    fields_[kWarpMiddle] = 255.0f * d[V::kWarpMiddle];
    fields_[kWarpRange] = 255.0f * d[V::kWarpRange];
    fields_[kLumaMiddle] = 255.0f * d[V::kLumaMiddle];
    fields_[kLumaRange] = 255.0f * d[V::kLumaRange];
  }
  const float half = 0.5f, twenty = 20.0f;
  // Seeded shift: a default of 0.75 gives trunc(20 x 0.25) = 5.
  fields_[kShiftEye1] = float(trunc32(twenty * (d[V::kCtrXLeftEye] - half)));
  fields_[kShiftEye2] = float(trunc32(twenty * (d[V::kCtrXRightEye] - half)));
  const float u = 256.0f * d[V::kMinChange], w = 256.0f * d[V::kMaxChange];
  // Min and max let the two sliders come in either order, so the span is never negative.
  const int32_t lower = trunc32(u < w ? u : w), upper = trunc32(u < w ? w : u);
  fields_[kChangeLow] = float(lower);
  fields_[kChangeSpan] = float(upper - lower);
}

template <class V>
void StraightScratch<V>::frame(const std::array<float, V::kCount>& v, const uint8_t* in1, const uint8_t* in2,
                               uint8_t* out1, uint8_t* out2) {
  // 1. Ring advance.
  index_ = (index_ + 1) % 64;

  // 2. History update: the composite with the slot as both destination and
  // second source.
  const int32_t amount = trunc32(255.0f * v[V::kBufferSmooth]);
  const uint8_t* inputs[2] = {in1, in2};
  for (int e = 0; e < 2; ++e) {
    uint8_t* slot = history_[e][std::size_t(index_)].data();
    shell::compositeFrames(slot, inputs[e], slot, width_, height_, bpp_, amount, platform::AlphaType::Plus);
  }

  // 3. The brightness of every sum of three bytes.
  int32_t luma[768];
  // Sums of three bytes reach at most 765, so 768 entries cover every pixel; a sum of 400 gives
  // 133.
  for (int32_t i = 0; i < 768; ++i) luma[i] = int32_t(std::floor(double(i) / 3.0));

  // 4. Controls.
  const float ts = v[V::kTimeSmooth];
  // Moves a field the fraction ts of the way to its target: ts 1 jumps, ts 0 holds, 0.5 from 0
  // toward 100 gives 50.
  auto smooth = [&](Field f, float target) {
    const float difference = target - fields_[f];
    const float step = ts * difference;
    fields_[f] = fields_[f] + step;
  };
  const float u = 256.0f * v[V::kMinChange], w = 256.0f * v[V::kMaxChange];
  const int32_t lower = trunc32(std::min(u, w)), upper = trunc32(std::max(u, w));
  int32_t warpLo = 0, warpHi = 0, lumaLo = 0, lumaHi = 0;
  if constexpr (V::kWindows) {
    smooth(kWarpMiddle, 255.0f * v[V::kWarpMiddle]);
    smooth(kWarpRange, 255.0f * v[V::kWarpRange]);
    // Window bounds are the middle plus or minus half the range: middle 128 and range 64 give 96
    // to 160.
    warpLo = trunc32(fields_[kWarpMiddle] - 0.5f * fields_[kWarpRange]);
    warpHi = trunc32(fields_[kWarpMiddle] + 0.5f * fields_[kWarpRange]);
    smooth(kLumaMiddle, 255.0f * v[V::kLumaMiddle]);
    smooth(kLumaRange, 255.0f * v[V::kLumaRange]);
    lumaLo = trunc32(fields_[kLumaMiddle] - 0.5f * fields_[kLumaRange]);
    lumaHi = trunc32(fields_[kLumaMiddle] + 0.5f * fields_[kLumaRange]);
  }
  const int32_t a = trunc32(64.0f * v[V::kWarpMin]), b = trunc32(64.0f * v[V::kWarpMax]);
  // With a = 0, b = 64 and LumaTimeWarp 1, k is 64, and brightness 255 adds (64 x 255) >> 8 = 63
  // slots to base.
  const int32_t k = trunc32(float(b > a ? b - a : a - b) * v[V::kLumaTimeWarp]);
  const int32_t base = index_ - a;
  smooth(kShiftEye1, float(trunc32(50.0f * (v[V::kCtrXLeftEye] - 0.5f))));
  smooth(kShiftEye2, float(trunc32(50.0f * (v[V::kCtrXRightEye] - 0.5f))));
  const int32_t strengths[2] = {trunc32(fields_[kShiftEye1]), trunc32(fields_[kShiftEye2])};
  smooth(kChangeLow, float(lower));
  smooth(kChangeSpan, float(upper - lower));
  const int32_t lo = trunc32(fields_[kChangeLow]), span = trunc32(fields_[kChangeSpan]);

  // 5. Pixel pass, eye 1 and then eye 2.
  uint8_t* outputs[2] = {out1, out2};
  for (int e = 0; e < 2; ++e) {
    const int32_t s = strengths[e];
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) {
        const uint8_t* pixel = inputs[e] + (std::size_t(y) * width_ + x) * bpp_;
        const int32_t L = luma[pixel[0] + pixel[1] + pixel[2]];
        int32_t t = index_;
        // When V::kWindows is false, every pixel takes the brightness-dependent slot.
        if (!V::kWindows || (warpLo <= L && L <= warpHi)) t = ((k * L) >> 8) + base;
        // C++ % keeps the sign of a negative operand, so the second modulo maps t into 0 to 63: -5
        // gives 59.
        t = ((t % 64) + 64) % 64;
        int32_t column = x;
        if (!V::kWindows || (lumaLo <= L && L <= lumaHi)) {
          column = x + ((((L * span) >> V::kInnerShift) * s + lo * s) >> 8);
          // Clamping keeps the source column inside the row, whatever the shift.
          if (column >= width_ - 1) column = width_ - 1;
          if (column < 0) column = 0;
        }
        // Brightness came from the live input, but the bytes copied come from the chosen history
        // slot.
        std::memcpy(outputs[e] + (std::size_t(y) * width_ + x) * bpp_,
                    history_[e][std::size_t(t)].data() + (std::size_t(y) * width_ + column) * bpp_,
                    std::size_t(bpp_));
      }
    }
  }
}

// Explicit instantiations, since the template's body is only in this file.
template class StraightScratch<Variation1>;
template class StraightScratch<Variation2>;

}  // namespace timescratch::testing
