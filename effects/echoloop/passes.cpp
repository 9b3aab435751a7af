// The source column and row of a pixel are tracked along its row from one
// true remainder at the row's start (no division per pixel), a row's
// source pixels are gathered in chunks, and the rule then runs over the
// chunk's bytes eight at a time in 16-bit lanes. Both eyes go through one
// loop, and the output may be written twice on its way out of the cache.

#include "effects/echoloop/passes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/blend.h"
#include "platform/parallel.h"

namespace echoloop {
namespace {

using platform::load8;
using platform::store8;
using platform::U16x8;
using I16x8 = int16_t __attribute__((vector_size(16)));

// Eight bytes from a pixel boundary: lanes 3 and 7 are the alpha bytes of
// 4-byte pixels, which take the alpha weights.
struct LaneWeights {
  alignas(16) uint16_t lane[8];
  static LaneWeights of(int32_t bytesPerPixel, int32_t colour, int32_t alpha) {
    LaneWeights w{};
    for (int j = 0; j < 8; ++j) w.lane[j] = static_cast<uint16_t>(bytesPerPixel == 4 && j % 4 == 3 ? alpha : colour);
    return w;
  }
};

// S + (((I - S) w) >> 8) is platform::blend256. Weight 256 gives the input
// byte: the alpha copy.
struct BlendRule {
  LaneWeights keep, weight;
  BlendRule(int32_t bytesPerPixel, int32_t w, bool alphaThroughRule)
      : keep(LaneWeights::of(bytesPerPixel, 256 - w, alphaThroughRule ? 256 - w : 0)),
        weight(LaneWeights::of(bytesPerPixel, w, alphaThroughRule ? w : 256)) {}
  U16x8 operator()(U16x8 s, U16x8 i) const {
    return platform::blend256(s, i, load8(weight.lane), load8(keep.lane));
  }
  uint8_t operator()(int32_t s, int32_t i, int lane) const { return platform::blend256(s, i, weight.lane[lane]); }
};

// With p = max(I - S, 0) and q = max(S - I, 0), one of them 0, the rule is
// S + ((p a) >> 8) - ceil(q s / 256), the last term floor(-q s / 256)
// negated. Weights up to 256 never pass the input byte, so nothing is
// clamped and every product fits 16 bits; above 256, w = 256 h + l splits
// each product as (p w) >> 8 = p h + ((p l) >> 8) and the sum is clamped.
// Weights of 256 give the input byte: the alpha copy.
template <bool Overshoot>
struct AddSubRule {
  LaneWeights add, sub, addHigh, addLow, subHigh, subLow;
  AddSubRule(int32_t bytesPerPixel, int32_t a, int32_t s, bool alphaThroughRule)
      : add(LaneWeights::of(bytesPerPixel, a, alphaThroughRule ? a : 256)),
        sub(LaneWeights::of(bytesPerPixel, s, alphaThroughRule ? s : 256)) {
    for (int j = 0; j < 8; ++j) {
      addHigh.lane[j] = static_cast<uint16_t>(add.lane[j] >> 8);
      addLow.lane[j] = static_cast<uint16_t>(add.lane[j] & 255);
      subHigh.lane[j] = static_cast<uint16_t>(sub.lane[j] >> 8);
      subLow.lane[j] = static_cast<uint16_t>(sub.lane[j] & 255);
    }
  }
  U16x8 operator()(U16x8 s, U16x8 i) const {
    const I16x8 signedS = (I16x8)s, signedI = (I16x8)i;
    const I16x8 larger = signedS > signedI ? signedS : signedI;
    const U16x8 p = (U16x8)(larger - signedS), q = (U16x8)(larger - signedI);
    if constexpr (!Overshoot) {
      return s + ((p * load8(add.lane)) >> 8) - ((q * load8(sub.lane) + 255) >> 8);
    } else {
      // Wraps below 0 in the unsigned lanes, read back as signed.
      const I16x8 v = (I16x8)(s + p * load8(addHigh.lane) + ((p * load8(addLow.lane)) >> 8) -
                              q * load8(subHigh.lane) - ((q * load8(subLow.lane) + 255) >> 8));
      const I16x8 zero = I16x8{}, top = I16x8{} + 255;
      const I16x8 floored = v < zero ? zero : v;
      return (U16x8)(floored > top ? top : floored);
    }
  }
  uint8_t operator()(int32_t s, int32_t i, int lane) const { return addSubByte(s, i, add.lane[lane], sub.lane[lane]); }
};

template <class Rule>
void applyRule(const Rule& rule, const uint8_t* source, const uint8_t* input, uint8_t* output, int64_t n) {
  int64_t j = 0;
  for (; j + 8 <= n; j += 8) store8(output + j, rule(load8(source + j), load8(input + j)));
  for (; j < n; ++j) output[j] = rule(source[j], input[j], static_cast<int>(j & 7));
}

// How a row finds its source pixels.
enum class Walk {
  Columns,  // the source row stays along the output row; the column is tracked
  Both,     // column and row are tracked
  Direct,   // steps of a frame side or more: a remainder where a position leaves the frame
};

// One coordinate tracked along a row as its 16.16 position modulo the
// frame's side (n x 65536), whose integer part is the wrapped coordinate. A
// step of at most n x 65536 crosses the side at most once.
struct Tracked {
  int64_t position;
  int64_t side;
  static Tracked at(int64_t start, int64_t n) { return {wrapInto(start, n << 16), n << 16}; }
  int64_t whole() const { return position >> 16; }
  void step(int64_t by) {
    position += by;
    position -= position >= side ? side : 0;
    position += position < 0 ? side : 0;
  }
};

inline int64_t wrapped(int64_t position, int64_t n) {
  const int64_t whole = position >> 16;
  return whole >= 0 && whole < n ? whole : wrapInto(whole, n);
}

inline constexpr int64_t kChunk = 256;  // pixels gathered at a time

// The next n source pixels of a row into `gathered`.
template <int Bpp, Walk K>
struct Gather;

template <int Bpp>
struct Gather<Bpp, Walk::Columns> {
  const uint8_t* row;
  Tracked x;
  int64_t step;
  Gather(const uint8_t* source, int64_t w, int64_t h, const EchoSampling& s, int64_t px, int64_t py)
      : row(source + Tracked::at(py, h).whole() * w * Bpp), x(Tracked::at(px, w)), step(s.xPerColumn) {}
  void next(int64_t n, uint8_t* gathered) {
    for (int64_t i = 0; i < n; ++i) {
      std::memcpy(gathered + i * Bpp, row + x.whole() * Bpp, Bpp);
      x.step(step);
    }
  }
};

template <int Bpp>
struct Gather<Bpp, Walk::Both> {
  const uint8_t* source;
  int64_t w;
  Tracked x, y;
  int64_t stepX, stepY;
  Gather(const uint8_t* image, int64_t width, int64_t h, const EchoSampling& s, int64_t px, int64_t py)
      : source(image), w(width), x(Tracked::at(px, width)), y(Tracked::at(py, h)), stepX(s.xPerColumn),
        stepY(s.yPerColumn) {}
  void next(int64_t n, uint8_t* gathered) {
    for (int64_t i = 0; i < n; ++i) {
      std::memcpy(gathered + i * Bpp, source + (y.whole() * w + x.whole()) * Bpp, Bpp);
      x.step(stepX);
      y.step(stepY);
    }
  }
};

template <int Bpp>
struct Gather<Bpp, Walk::Direct> {
  const uint8_t* source;
  int64_t w, h;
  const EchoSampling& s;
  int64_t px, py, c = 0;
  Gather(const uint8_t* image, int64_t width, int64_t height, const EchoSampling& sampling, int64_t x, int64_t y)
      : source(image), w(width), h(height), s(sampling), px(x), py(y) {}
  void next(int64_t n, uint8_t* gathered) {
    for (int64_t i = 0; i < n; ++i, ++c) {
      const int64_t pixel = wrapped(py + c * s.yPerColumn, h) * w + wrapped(px + c * s.xPerColumn, w);
      std::memcpy(gathered + i * Bpp, source + pixel * Bpp, Bpp);
    }
  }
};

// One output row of one eye, gathered and ruled chunk by chunk.
template <int Bpp, Walk K, class Rule>
void passRow(const EchoEye& eye, int64_t w, int64_t h, int64_t r, const Rule& rule) {
  const EchoSampling& s = eye.sampling;
  Gather<Bpp, K> gather(eye.source, w, h, s, s.startX + r * s.xPerRow, s.startY + r * s.yPerRow);
  const int64_t at = r * w * Bpp;
  alignas(16) uint8_t gathered[kChunk * Bpp];
  for (int64_t c0 = 0; c0 < w; c0 += kChunk) {
    const int64_t n = std::min(kChunk, w - c0);
    gather.next(n, gathered);
    uint8_t* out = eye.output + at + c0 * Bpp;
    applyRule(rule, gathered, eye.input + at + c0 * Bpp, out, n * Bpp);
    if (eye.kept != nullptr) std::memcpy(eye.kept + at + c0 * Bpp, out, static_cast<std::size_t>(n * Bpp));
  }
}

Walk walkOf(const EchoSampling& s, int64_t w, int64_t h) {
  if (std::abs(s.xPerColumn) > w * 65536 || std::abs(s.yPerColumn) > h * 65536) return Walk::Direct;
  return s.yPerColumn == 0 ? Walk::Columns : Walk::Both;
}

template <int Bpp, class Rule>
void runPass(std::span<const EchoEye> eyes, int32_t width, int32_t height, const Rule& rule) {
  if (width <= 0 || height <= 0) return;
  const int64_t w = width, h = height;
  const auto eyeCount = static_cast<int64_t>(eyes.size());
  platform::parallelFor(0, h, w * Bpp * 4 * eyeCount, [&](int64_t r) {
    for (const EchoEye& eye : eyes) {
      switch (walkOf(eye.sampling, w, h)) {
        case Walk::Columns:
          passRow<Bpp, Walk::Columns>(eye, w, h, r, rule);
          break;
        case Walk::Both:
          passRow<Bpp, Walk::Both>(eye, w, h, r, rule);
          break;
        case Walk::Direct:
          passRow<Bpp, Walk::Direct>(eye, w, h, r, rule);
          break;
      }
    }
  });
}

}  // namespace

void blendEcho(std::span<const EchoEye> eyes, int32_t width, int32_t height, int32_t blendWeight,
               bool alphaThroughRule) {
  runPass<4>(eyes, width, height, BlendRule(4, blendWeight, alphaThroughRule));
}

void addSubEcho(std::span<const EchoEye> eyes, int32_t width, int32_t height, int32_t addWeight,
                int32_t subWeight, int32_t bytesPerPixel, bool alphaThroughRule) {
  const auto run = [&](const auto& rule) {
    if (bytesPerPixel == 4) return runPass<4>(eyes, width, height, rule);
    if (bytesPerPixel == 3) runPass<3>(eyes, width, height, rule);
  };
  if (addWeight <= 256 && subWeight <= 256) {
    return run(AddSubRule<false>(bytesPerPixel, addWeight, subWeight, alphaThroughRule));
  }
  run(AddSubRule<true>(bytesPerPixel, addWeight, subWeight, alphaThroughRule));
}

}  // namespace echoloop
