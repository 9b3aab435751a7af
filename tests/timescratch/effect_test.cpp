// The time-scratch effect in-process: the instance's set-up, the controls
// and their smoothing against the worked numbers, the history update, and
// the frame pass against the straight steps at several team sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "effects/timescratch/controls.h"
#include "shell/eye_mix.h"
#include "tests/support/team.h"
#include "tests/timescratch/straight.h"
#include "tests/timescratch/support.h"

namespace timescratch {
namespace {

using testing::defaultsOf;
using testing::EffectInstance;
using testing::Values;
using testsupport::GuardedImage;

// Picks the deliverable's name from V::kWindows, only for the trace messages, so a failure says
// which variation it came from.
template <class V>
const char* nameOf() {
  return V::kWindows ? "Qov3DScratch2" : "Qov3DScratch1";
}

// Copies a span into a vector so that gtest can compare it with another vector and print both on
// failure.
std::vector<uint8_t> bytesOf(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

// Compares the eight smoothed fields by their bit patterns rather than as floats, so a difference
// in the last bit, or between 0 and -0, fails the test; the order of the fields matches the one
// used against the straight steps in the frame pass.
std::array<uint32_t, 8> bitsOf(const Smoothed& s) {
  return {std::bit_cast<uint32_t>(s.warpMiddle), std::bit_cast<uint32_t>(s.warpRange),
          std::bit_cast<uint32_t>(s.lumaMiddle), std::bit_cast<uint32_t>(s.lumaRange),
          std::bit_cast<uint32_t>(s.shiftEye1),  std::bit_cast<uint32_t>(s.shiftEye2),
          std::bit_cast<uint32_t>(s.changeLow),  std::bit_cast<uint32_t>(s.changeSpan)};
}

using Eyes = testsupport::GuardedEyes;

// ---------------------------------------------------------------------------
// Creation

template <class V>
void checkCreation(const Smoothed& expected) {
  // Three shapes, among them a single pixel and a 3-byte one, so the set-up is checked at its
  // smallest and at both pixel widths.
  for (auto [w, h, bpp] : {std::tuple{1, 1, 4}, {7, 3, 3}, {16, 9, 4}}) {
    SCOPED_TRACE(::testing::Message() << nameOf<V>() << " " << w << " x " << h << " x " << bpp);
    EffectInstance<V> instance(w, h, bpp);
    ASSERT_TRUE(instance.ok());
    ScratchState& s = instance.state();
    // A fresh ring sits at index 0 with no slot marked written, and the blank frame read in place
    // of unwritten ones is all zero bytes.
    EXPECT_EQ(s.ring.index, 0);
    EXPECT_EQ(std::count(s.ring.written.begin(), s.ring.written.end(), true), 0);
    EXPECT_EQ(bytesOf({s.ring.blank.get(), instance.imageBytes()}), std::vector<uint8_t>(instance.imageBytes(), 0));
    EXPECT_EQ(bitsOf(s.smoothed), bitsOf(expected));
    const std::vector<uint8_t> black(instance.imageBytes(), 0);
    std::vector<const uint8_t*> distinct;
    // Eyes are numbered 1 and 2 in slot(), not 0 and 1.
    for (int eye : {1, 2}) {
      for (int32_t slot = 0; slot < kHistorySlots; ++slot) {
        ASSERT_NE(instance.slot(eye, slot).data(), nullptr);
        EXPECT_EQ(bytesOf(instance.slot(eye, slot)), black) << "eye " << eye << " slot " << slot;
        distinct.push_back(instance.slot(eye, slot).data());
      }
    }
    // Sorted, unique() returns end() only if no two slots share a pointer, so this proves every
    // slot of both eyes is its own buffer.
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
  }
}

// The shift strengths start from 20 (c - 0.5), which in single precision is
// -3.9999998 for 0.3: -3, not -4.
TEST(Instance, CreationGivesBlackHistoriesAndTheStartingFields) {
  // Both variations share span = high - low: 235 - 174 = 61 for Qov3DScratch2 and 235 - 0 = 235
  // for Qov3DScratch1.
  checkCreation<Variation2>({255.0f * 0.13f, 255.0f * 0.39f, 255.0f * 0.14f, 255.0f * 0.15f, -3, 3, 174, 61});
  checkCreation<Variation1>({0, 0, 0, 0, -3, 3, 0, 235});
  EffectInstance<Variation2> instance(4, 4, 4);
  const Smoothed& s = instance.state().smoothed;
  // The bit check above pins the single-precision values; these show they are the decimal
  // products, for example 255 x 0.13 = 33.15.
  EXPECT_NEAR(s.warpMiddle, 33.15, 1e-5);
  EXPECT_NEAR(s.warpRange, 99.45, 1e-5);
  EXPECT_NEAR(s.lumaMiddle, 35.7, 1e-5);
  EXPECT_NEAR(s.lumaRange, 38.25, 1e-5);
}

// The shell tears down whatever set-up reached; leaks show under the sanitizer build.
TEST(Instance, TeardownCopesWithAPartlyBuiltInstance) {
  // Builds the shell object by hand and runs only the history's set-up, so teardown meets an
  // instance whose effect holds a history and nothing else.
  shell::PlugObj historyOnly{};
  historyOnly.frameWidth = 5;
  historyOnly.frameHeight = 4;
  historyOnly.bitDepth = 2;
  ASSERT_EQ(setupHistory(historyOnly), 0);
  ASSERT_NE(historyOnly.effect, nullptr);
  kScratch2.hooks.teardown(historyOnly);
  EXPECT_EQ(historyOnly.effect, nullptr);
  // The first teardown nulls the effect, so this second call must find nothing and release
  // nothing.
  kScratch2.hooks.teardown(historyOnly);  // nothing left to release
}

// ---------------------------------------------------------------------------
// Controls

TEST(Controls, FirstFrameAtTheDefaults) {
  {
    SCOPED_TRACE("Qov3DScratch2");
    const Values<Variation2> d = defaultsOf<Variation2>();
    Smoothed s = creationValues<Variation2>(d);
    // Frame index 1 is the first frame's, the one that follows creation at index 0.
    const Controls c = advanceControls<Variation2>(s, d, 1);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.amount, 104);
    EXPECT_EQ(c.k, 1);  // a 48, b 64
    EXPECT_EQ(c.base, -47);
    EXPECT_EQ(c.warpLow, -16);
    EXPECT_EQ(c.warpHigh, 82);
    EXPECT_EQ(c.lumaLow, 16);
    EXPECT_EQ(c.lumaHigh, 54);
    EXPECT_EQ(c.strength[0], -9);
    EXPECT_EQ(c.strength[1], 9);
    EXPECT_EQ(c.low, 174);
    EXPECT_EQ(c.span, 61);
  }
  {
    SCOPED_TRACE("Qov3DScratch1");
    const Values<Variation1> d = defaultsOf<Variation1>();
    Smoothed s = creationValues<Variation1>(d);
    const Controls c = advanceControls<Variation1>(s, d, 1);
    EXPECT_EQ(c.amount, 178);
    // Here k is trunc(b x 0.24) with b 3: trunc(0.72) = 0, so no brightness reaches back in time.
    EXPECT_EQ(c.k, 0);  // a 0, b 3, trunc(3 x 0.24)
    EXPECT_EQ(c.base, 1);
    EXPECT_EQ(c.strength[0], -9);
    EXPECT_EQ(c.strength[1], 9);
    EXPECT_EQ(c.low, 0);
    EXPECT_EQ(c.span, 235);
  }
}

// Which slot each brightness takes, for settings with a closed form.
TEST(Controls, SlotsOfTheWorkedSettings) {
  // One setting: the rows it changes from the defaults, the frame index to advance to, and a
  // closed form for the expected slot of each brightness.
  struct Case {
    const char* what;
    bool windows;  // which deliverable
    std::vector<std::pair<uint32_t, float>> set;
    int32_t index;
    // slot(L) expected, from the index
    int32_t (*slot)(int32_t index, int32_t L);
  };
  // The indexes are arbitrary; they only need to make the wrap in each closed form matter, for
  // example 63 + 255 / 4 wraps to 62.
  const Case cases[] = {
      {"defaults: the window takes the slot 48 back", true, {}, 1,
       [](int32_t i, int32_t L) { return L <= 82 ? wrapSlot(i - 48) : i; }},
      {"Warp Min and Max at 1: the newest frame", true, {{Variation2::kWarpMin, 1.0f}}, 5,
       [](int32_t i, int32_t) { return i; }},
      {"Warp Min 0, Warp Max 1, Luma Time Warp 1: L / 4 on", true,
       {{Variation2::kWarpMin, 0.0f}, {Variation2::kLumaTimeWarp, 1.0f}, {Variation2::kWarpMiddle, 0.5f},
        {Variation2::kWarpRange, 1.0f}},
       40, [](int32_t i, int32_t L) { return (i + L / 4) % 64; }},
      {"defaults: every pixel the newest", false, {}, 7, [](int32_t i, int32_t) { return i; }},
      {"Time Warp Max 1: k 15", false, {{Variation1::kWarpMax, 1.0f}}, 3,
       [](int32_t i, int32_t L) { return (i + ((15 * L) >> 8)) % 64; }},
      {"Time Warp Min 1, Max 0, Luma Time Warp 1: as with a = 0", false,
       {{Variation1::kWarpMin, 1.0f}, {Variation1::kWarpMax, 0.0f}, {Variation1::kLumaTimeWarp, 1.0f}}, 63,
       [](int32_t i, int32_t L) { return (i + L / 4) % 64; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A generic lambda with a template parameter, so one body serves both variations; the fields
    // are created at the defaults while the controls advance with the changed values, as for an
    // instance whose parameters moved before its first frame.
    const auto check = [&]<class V>(V) {
      Values<V> v = defaultsOf<V>();
      for (auto [row, value] : c.set) v[row] = value;
      Smoothed s = creationValues<V>(defaultsOf<V>());
      const Controls controls = advanceControls<V>(s, v, c.index);
      // All 256 brightness values, stopping at the first one that differs.
      for (int32_t L = 0; L < 256; ++L) ASSERT_EQ(slotOf<V>(controls, L), c.slot(c.index, L)) << "L " << L;
    };
    if (c.windows) check(Variation2{});
    else check(Variation1{});
  }
}

// wrapSlot maps any integer onto 0..63 as a remainder that is never negative: -47 becomes 17, the
// slot the defaults' base of -47 reads at frame 1, and -65 becomes 63.
TEST(Controls, SlotWrapIsANonNegativeRemainder) {
  const std::pair<int32_t, int32_t> cases[] = {{-65, 63}, {-64, 0}, {-47, 17}, {-1, 63}, {0, 0},
                                               {63, 63},  {64, 0},  {127, 63}, {1, 1}};
  for (auto [t, slot] : cases) EXPECT_EQ(wrapSlot(t), slot) << t;
}

// The column shifts of the worked examples, at the first frame's controls.
TEST(Controls, ShiftsOfTheWorkedExamples) {
  {
    SCOPED_TRACE("Qov3DScratch2: -7 and +6 inside 16..54, none outside");
    Smoothed s = creationValues<Variation2>(defaultsOf<Variation2>());
    const Controls c = advanceControls<Variation2>(s, defaultsOf<Variation2>(), 1);
    for (int32_t L = 0; L < 256; ++L) {
      const bool inside = L >= 16 && L <= 54;
      EXPECT_EQ(shiftOf<Variation2>(c, c.strength[0], L), inside ? -7 : 0) << L;
      EXPECT_EQ(shiftOf<Variation2>(c, c.strength[1], L), inside ? 6 : 0) << L;
    }
  }
  {
    SCOPED_TRACE("Qov3DScratch1: by 6, not by 8");
    Smoothed s = creationValues<Variation1>(defaultsOf<Variation1>());
    const Controls c = advanceControls<Variation1>(s, defaultsOf<Variation1>(), 1);
    // Qov3DScratch1's shifts are not mirror images: at 128 eye 1 moves 17 left but eye 2 only 16
    // right.
    const struct {
      int32_t L, eye1, eye2;
    } cases[] = {{0, 0, 0}, {128, -17, 16}, {255, -33, 32}};
    for (auto k : cases) {
      EXPECT_EQ(shiftOf<Variation1>(c, c.strength[0], k.L), k.eye1) << k.L;
      EXPECT_EQ(shiftOf<Variation1>(c, c.strength[1], k.L), k.eye2) << k.L;
    }
  }
}

// "Time Smooth" 0 holds every smoothed field at its creation value while a,
// b and k follow their parameters at once; 0.5 then moves each field half
// way per frame: eye 1's strength -3, -6, -7.5, -8.25, -8.625.
TEST(Controls, TimeSmoothZeroHoldsTheFieldsAndOneHalfMovesThemHalfway) {
  // Runs first three frames at Time Smooth 0 with other controls moved, then four at 0.5, on one
  // Smoothed that carries over between the two phases.
  const auto run = [&]<class V>(V) {
    SCOPED_TRACE(nameOf<V>());
    const Smoothed created = creationValues<V>(defaultsOf<V>());
    Smoothed s = created;
    Values<V> v = defaultsOf<V>();
    v[V::kTimeSmooth] = 0.0f;
    v[V::kMinChange] = 0.2f;
    v[V::kMaxChange] = 0.1f;
    v[V::kWarpMin] = 0.0f;
    v[V::kWarpMax] = 1.0f;
    v[V::kLumaTimeWarp] = 0.5f;
    if constexpr (V::kWindows) {
      v[V::kWarpMiddle] = 0.9f;
      v[V::kLumaRange] = 0.6f;
    }
    for (int32_t frame = 1; frame <= 3; ++frame) {
      const Controls c = advanceControls<V>(s, v, frame);
      // At Time Smooth 0 the fields keep their creation bits on each frame, while k and base
      // already follow the new parameters.
      EXPECT_EQ(bitsOf(s), bitsOf(created)) << "frame " << frame;
      EXPECT_EQ(c.k, 32);
      // The base follows the frame index passed in.
      EXPECT_EQ(c.base, frame);
      EXPECT_EQ(c.strength[0], -3);
      EXPECT_EQ(c.strength[1], 3);
    }
    v = defaultsOf<V>();
    v[V::kTimeSmooth] = 0.5f;
    // Each step halves the distance to -9: -3, -6, -7.5, -8.25, -8.625; the first value, -3, is
    // from the phase above. The strengths truncate toward zero, so -7.5 gives -7 and -8.625 gives
    // -8.
    const float fields[] = {-6.0f, -7.5f, -8.25f, -8.625f};
    const int32_t strengths[] = {-6, -7, -8, -8};
    for (int i = 0; i < 4; ++i) {
      const Controls c = advanceControls<V>(s, v, 4 + i);
      // Exact float equality holds because every halving here lands on a value single precision
      // represents exactly.
      EXPECT_EQ(s.shiftEye1, fields[i]);
      EXPECT_EQ(s.shiftEye2, -fields[i]);
      EXPECT_EQ(c.strength[0], strengths[i]);
      EXPECT_EQ(c.strength[1], -strengths[i]);
    }
  };
  run(Variation2{});
  run(Variation1{});
}

// "Luma Min Change" above "Luma Max Change" gives the bounds of the two swapped.
TEST(Controls, ChangeBoundsTakeTheSmallerAsLower) {
  // Min Change 0.9 over Max Change 0.25 must give the same low and span as the two in order: 0.25
  // gives 64 and 0.9 gives 230, so span 166.
  Values<Variation1> v = defaultsOf<Variation1>(), swapped = v;
  v[Variation1::kMinChange] = 0.9f;
  v[Variation1::kMaxChange] = 0.25f;
  swapped[Variation1::kMinChange] = 0.25f;
  swapped[Variation1::kMaxChange] = 0.9f;
  Smoothed a = creationValues<Variation1>(defaultsOf<Variation1>()), b = a;
  const Controls ca = advanceControls<Variation1>(a, v, 1), cb = advanceControls<Variation1>(b, swapped, 1);
  EXPECT_EQ(ca.low, 64);
  EXPECT_EQ(ca.span, 230 - 64);
  EXPECT_EQ(cb.low, ca.low);
  EXPECT_EQ(cb.span, ca.span);
}

// ---------------------------------------------------------------------------
// History update

// Why a 4-byte slot can be a copy of the input: "plus" of every byte with
// itself, at every amount, gives the byte back, and the alpha byte is the
// copy's.
TEST(HistoryUpdate, PlusOfAFourBytePixelWithItselfIsThePixelAtEveryAmount) {
  // Four channels that each run through different byte values, the fourth standing for alpha, so a
  // channel taken from the wrong place shows.
  std::vector<uint8_t> input(256 * 4);
  for (int i = 0; i < 256; ++i) {
    input[i * 4 + 0] = uint8_t(i);
    input[i * 4 + 1] = uint8_t(255 - i);
    input[i * 4 + 2] = uint8_t(i * 7);
    input[i * 4 + 3] = uint8_t(i ^ 0x5A);
  }
  for (int32_t amount = 0; amount < 256; ++amount) {
    // The slot starts as 0xC3 in every byte, so the check passes only if none of those bytes
    // survive the composite.
    std::vector<uint8_t> slot(input.size(), 0xC3);
    shell::compositeFrames(slot.data(), input.data(), slot.data(), 256, 1, 4, amount, platform::AlphaType::Plus);
    ASSERT_EQ(slot, input) << "amount " << amount;
  }
}

// The newest slot after a frame: the input for 4-byte pixels whatever
// "Buffer Smooth" is; for 3-byte pixels the "over" composite of the input
// with itself, which darkens the middle amounts (200 becomes 152 at 0.41).
TEST(HistoryUpdate, TheNewestSlotHoldsTheInputCompositedWithItself) {
  // 16 x 16 = 256 pixels, so the ramp gives each channel every byte value once, offset per channel
  // by the shift.
  constexpr int32_t W = 16, H = 16;  // every byte value once per channel
  const auto ramp = [](GuardedImage& image, int shift) {
    for (int32_t i = 0; i < W * H; ++i) {
      for (int k = 0; k < image.bytesPerPixel(); ++k) image.data()[i * image.bytesPerPixel() + k] = uint8_t(i + shift * k);
    }
  };
  const auto run = [&]<class V>(V) {
    for (int32_t bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << nameOf<V>() << " x " << bpp);
      EffectInstance<V> instance(W, H, bpp);
      ASSERT_TRUE(instance.ok());
      Eyes eyes(W, H, bpp);
      ramp(eyes.in1, 37);
      ramp(eyes.in2, 101);
      Values<V> v = defaultsOf<V>();
      for (int32_t amount = 0; amount < 256; ++amount) {
        // The middle of the step for this amount, capped at 1 because (255 + 0.5) / 255 is above
        // 1.
        v[V::kBufferSmooth] = std::min(1.0f, (float(amount) + 0.5f) / 255.0f);
        instance.run(v, eyes.buffers());
        for (int eye : {1, 2}) {
          const GuardedImage& in = eye == 1 ? eyes.in1 : eyes.in2;
          std::vector<uint8_t> expected = in.bytes();
          if (bpp == 3) {
            const double a2 = amount / 255.0, a1 = 1.0 - a2;
            // With a2 = amount / 255 each byte is scaled by a1 + (1 - a1) a2 and rounded: at 104,
            // 0.592 + 0.408 x 0.408 = 0.758, and 200 x 0.758 gives 152.
            for (uint8_t& b : expected) b = uint8_t(std::lround((a1 + (1.0 - a1) * a2) * b));
          }
          // After a frame the ring's index names the newest slot, the one this frame wrote.
          ASSERT_EQ(bytesOf(instance.slot(eye, instance.state().ring.index)), expected)
              << "eye " << eye << " amount " << amount;
        }
      }
    }
  };
  run(Variation2{});
  run(Variation1{});

  // The worked byte: Qov3DScratch2's default amount 104 on a 24-bit 200.
  EffectInstance<Variation2> instance(3, 2, 3);
  Eyes eyes(3, 2, 3);
  std::fill_n(eyes.in1.data(), eyes.in1.size(), 200);
  std::fill_n(eyes.in2.data(), eyes.in2.size(), 200);
  instance.run(defaultsOf<Variation2>(), eyes.buffers());
  // After the first frame from index 0 the newest slot is 1; 3 x 2 pixels of 3 bytes make 18
  // bytes.
  EXPECT_EQ(bytesOf(instance.slot(1, 1)), std::vector<uint8_t>(18, 152));
  EXPECT_EQ(bytesOf(instance.slot(2, 1)), std::vector<uint8_t>(18, 152));
}

// ---------------------------------------------------------------------------
// The frame pass

// Parameters moved now and then: anywhere in [0, 1], the ends, one half, and
// "Time Smooth" held or half way, so the fields wander and the shifts reach
// past the edges.
template <class V>
void moveParameters(std::mt19937& rng, Values<V>& v) {
  // Half the draws (picks 0 to 3 of 8) take one of the four special values, the rest a uniform
  // value; Time Smooth is then overwritten from its own four choices.
  std::uniform_real_distribution<float> any(0.0f, 1.0f);
  const float special[] = {0.0f, 1.0f, 0.5f, 0.25f};
  for (float& value : v) {
    const uint32_t pick = rng() % 8;
    value = pick < 4 ? special[pick] : any(rng);
  }
  const float smooth[] = {1.0f, 0.0f, 0.5f, any(rng)};
  v[V::kTimeSmooth] = smooth[rng() % 4];
}

template <class V>
void compareWithTheStraightSteps(int threads) {
  struct Size {
    int32_t w, h;
  };
  // Sizes from a single pixel up to a 70-wide row, each at both pixel widths.
  for (Size size : {Size{1, 1}, Size{3, 2}, Size{15, 7}, Size{70, 9}}) {
    for (int32_t bpp : {3, 4}) {
      SCOPED_TRACE(::testing::Message() << nameOf<V>() << " " << size.w << " x " << size.h << " x " << bpp << ", "
                                        << threads << " threads");
      // Seeded from the size and pixel width, so each case repeats the same way on each run but
      // differs from the others.
      std::mt19937 rng(uint32_t(size.w * 131 + size.h * 7 + bpp));
      EffectInstance<V> fast(size.w, size.h, bpp);
      ASSERT_TRUE(fast.ok());
      testing::StraightScratch<V> straight(size.w, size.h, bpp, defaultsOf<V>());
      Values<V> v = defaultsOf<V>();
      Eyes eyes(size.w, size.h, bpp), reference(size.w, size.h, bpp);
      // 140 frames take the ring past two full turns of the 64 slots wrapSlot reaches, so written
      // slots are overwritten and compared again.
      for (int frame = 1; frame <= 140; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        for (GuardedImage* in : {&eyes.in1, &eyes.in2}) {
          for (std::size_t i = 0; i < in->size(); ++i) in->data()[i] = uint8_t(rng());
        }
        if (frame % 9 == 0) moveParameters<V>(rng, v);
        // Now and then both eyes read one buffer, as they do when the host
        // frame goes to both.
        shell::Eyes buffers = eyes.buffers();
        // Every fifth frame both eyes read the first eye's buffer, so the pass must cope with its
        // two inputs being one buffer.
        if (frame % 5 == 0) buffers.input[1] = buffers.input[0];
        // Copies taken before the pass to show afterwards that it wrote nothing into its inputs.
        const std::vector<uint8_t> in1 = eyes.in1.bytes(), in2 = eyes.in2.bytes();
        // Only the fast pass runs inside the team; the straight steps run plainly and give the
        // reference output, index and fields.
        testsupport::withTeam(threads, [&] { fast.run(v, buffers); });
        straight.frame(v, buffers.input[0], buffers.input[1], reference.out1.data(), reference.out2.data());

        ASSERT_EQ(eyes.out1.bytes(), reference.out1.bytes());
        ASSERT_EQ(eyes.out2.bytes(), reference.out2.bytes());
        ASSERT_EQ(eyes.in1.bytes(), in1);
        ASSERT_EQ(eyes.in2.bytes(), in2);
        // The guard bytes around each image show any write past its ends.
        ASSERT_TRUE(eyes.guardsIntact());
        const ScratchState& s = fast.state();
        ASSERT_EQ(s.ring.index, straight.index());
        const Smoothed& f = s.smoothed;
        const std::array<float, 8> fields = {f.warpMiddle, f.warpRange, f.lumaMiddle, f.lumaRange,
                                             f.shiftEye1,  f.shiftEye2, f.changeLow,  f.changeSpan};
        // Every smoothed field must match bit for bit, not just nearly, since later frames build
        // on these values.
        for (std::size_t i = 0; i < fields.size(); ++i) {
          ASSERT_EQ(std::bit_cast<uint32_t>(fields[i]), std::bit_cast<uint32_t>(straight.fields()[i])) << "field " << i;
        }
      }
      // The whole history of both eyes is compared at the end, covering slots no output happened
      // to read.
      for (int eye : {1, 2}) {
        for (int32_t slot = 0; slot < kHistorySlots; ++slot) {
          ASSERT_EQ(bytesOf(fast.slot(eye, slot)), straight.slot(eye, slot)) << "eye " << eye << " slot " << slot;
        }
      }
    }
  }
}

// withTeam makes each loop take the team however small its image, so even the 1 x 1 frame is split
// at 3 and 8 threads.
TEST(FramePass, MatchesTheStraightStepsAtOneThreeAndEightThreads) {
  for (int threads : {1, 3, 8}) {
    compareWithTheStraightSteps<Variation2>(threads);
    compareWithTheStraightSteps<Variation1>(threads);
  }
}

}  // namespace
}  // namespace timescratch
