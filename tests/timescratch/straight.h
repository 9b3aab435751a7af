#pragma once
// The time-scratch frame as the steps are written, one after the other over
// the whole frame, pixel by pixel: the history update through the composite
// itself, the brightness as the mean of three bytes, the controls computed
// afresh, and a branch per pixel for each window, the wrap and the clamp.
// Plain and slow on purpose: the plug-ins' frame pass is held against it.

#include <array>
#include <cstdint>
#include <vector>

namespace timescratch::testing {

template <class V>
class StraightScratch {
 public:
  // Starts as a new instance does, from the deliverable's defaults.
  StraightScratch(int32_t width, int32_t height, int32_t bytesPerPixel, const std::array<float, V::kCount>& defaults);

  void frame(const std::array<float, V::kCount>& values, const uint8_t* in1, const uint8_t* in2, uint8_t* out1,
             uint8_t* out2);

  int32_t index() const { return index_; }
  const std::vector<uint8_t>& slot(int eye, int32_t s) const { return history_[eye - 1][static_cast<std::size_t>(s)]; }
  // warpMiddle, warpRange, lumaMiddle, lumaRange, shiftEye1, shiftEye2, changeLow, changeSpan
  const std::array<float, 8>& fields() const { return fields_; }

 private:
  int32_t width_, height_, bpp_;
  int32_t index_ = 0;
  std::vector<std::vector<uint8_t>> history_[2];
  std::array<float, 8> fields_{};
};

}  // namespace timescratch::testing
