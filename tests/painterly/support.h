#pragma once
// Shared by the painterly tests: parameter sets, instances made by the
// effect's own creation halves drawing from generators of their own, and eye
// images with guard bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/painterly/frame.h"
#include "effects/painterly/identity.h"
#include "effects/painterly/state.h"
#include "platform/random.h"
// g++ 12 at -O3 takes GuardedImage's memset bound for possibly negative (a
// false -Wstringop-overflow), as in the layout tests.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "tests/support/frames.h"
#pragma GCC diagnostic pop

namespace painterly::testing {

using Values = std::array<float, param::kCount>;

inline Values defaults() {
  Values values{};
  for (uint32_t i = 0; i < param::kCount; ++i) values[i] = kBrushes1Parameters[i].defaultValue;
  return values;
}

// Parameter changes by name, applied over the defaults.
using Changes = std::vector<std::pair<const char*, float>>;

inline uint32_t indexOf(const char* name) {
  for (uint32_t i = 0; i < param::kCount; ++i) {
    if (std::string_view(kBrushes1Parameters[i].name) == name) return i;
  }
  return param::kCount;
}

inline Values with(const Changes& changes, Values values = defaults()) {
  for (const auto& [name, value] : changes) values.at(indexOf(name)) = value;
  return values;
}

// The library's generator started afresh, its draws counted.
class CountingDraws {
 public:
  int operator()() {
    ++count_;
    return generator_.next();
  }
  int64_t count() const { return count_; }

 private:
  platform::RandomGenerator generator_;
  int64_t count_ = 0;
};

// An instance made by the two creation halves, as the shell calls them, with
// a generator of its own: two instances made alike hold the same noise and
// seed the same cloud.
class Instance {
 public:
  Instance(int32_t width, int32_t height, int32_t bytesPerPixel, float mode = 0.27f)
      : state_(std::make_unique<PainterlyState>()), draws_(std::make_unique<CountingDraws>()) {
    ok_ = createImages(*state_, width, height, bytesPerPixel) == 0 &&
          createTables(*state_, mode, RandomDraw(*draws_)) == 0;
  }
  bool ok() const { return ok_; }
  PainterlyState& state() { return *state_; }
  RandomDraw draw() { return RandomDraw(*draws_); }
  int64_t draws() const { return draws_->count(); }

 private:
  std::unique_ptr<PainterlyState> state_;
  std::unique_ptr<CountingDraws> draws_;
  bool ok_ = false;
};

// Input and output eyes with guard bytes.
struct Eyes {
  Eyes(int32_t width, int32_t height, int32_t bytesPerPixel)
      : in1(width, height, bytesPerPixel), in2(width, height, bytesPerPixel), out1(width, height, bytesPerPixel),
        out2(width, height, bytesPerPixel) {}
  EyeBuffers buffers() { return {{in1.data(), in2.data()}, {out1.data(), out2.data()}}; }
  bool guardsIntact() const {
    return in1.guardsIntact() && in2.guardsIntact() && out1.guardsIntact() && out2.guardsIntact();
  }
  testsupport::GuardedImage in1, in2, out1, out2;
};

// Input bytes that change with the frame, with every luma and some runs of
// equal pixels, so that keys, samples and wraps all occur.
inline void fillInput(testsupport::GuardedImage& image, int eye, int frame) {
  uint8_t* p = image.data();
  for (std::size_t i = 0; i < image.size(); ++i) {
    const std::size_t pixel = i / std::size_t(image.bytesPerPixel());
    p[i] = uint8_t((pixel / 3) * 37 + (i % 4) * 71 + std::size_t(frame) * 29 + std::size_t(eye) * 101 + (pixel >> 6));
  }
}

inline std::vector<uint8_t> bytesOf(const uint8_t* data, std::size_t size) { return {data, data + size}; }

}  // namespace painterly::testing
