/*
 * Builds the nine mode records. Speed, dot and density scalars come from a constant table, and
 * each record's three 256-entry colour tables come from a formula chosen per mode. Some formulas
 * build on a thrice-applied quarter sine, others on warm-palette step curves computed at compile
 * time. makeModes writes every field of every record.
 */
#include "effects/painterly/modes.h"

#include <algorithm>
#include <cmath>

namespace painterly {
namespace {

// The warm palette of modes 4 and 5: each curve counts the listed indices at
// or below i.
template <std::size_t N>
consteval std::array<uint8_t, 256> stepCurve(const int (&steps)[N]) {
  // curve[i] counts the steps at or below i, so it climbs by one at each listed index: red is 0 up
  // to 27 and 1 from 28.
  std::array<uint8_t, 256> curve{};
  for (int i = 0; i < 256; ++i) {
    int value = 0;
    for (int s : steps) value += s <= i ? 1 : 0;
    curve[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
  }
  return curve;
}

constexpr int kRedSteps[] = {28,  35,  40,  44,  48,  51,  54,  56,  59,  61,  63,  65,  67,  69,  71,  73,
                             74,  76,  78,  79,  81,  82,  84,  86,  87,  89,  90,  92,  93,  94,  96,  97,
                             99,  100, 102, 103, 105, 106, 108, 109, 111, 113, 114, 116, 118, 119, 121, 123,
                             125, 127, 129, 131, 134, 136, 139, 142, 145, 149, 153, 158, 165, 175};
constexpr int kGreenSteps[] = {44,  55,  64,  70,  76,  81,  85,  89,  93,  97,  100, 103, 106, 109, 112,
                               115, 118, 120, 123, 126, 128, 131, 133, 136, 138, 140, 143, 145, 147, 150,
                               152, 154, 157, 159, 161, 164, 166, 169, 171, 173, 176, 178, 181, 184, 186,
                               189, 192, 195, 198, 201, 205, 208, 212, 216, 220, 225, 230, 236, 242, 250};
constexpr int kBlueSteps[] = {110, 139, 159, 176, 190, 202, 214, 224, 234, 243, 251};

constexpr std::array<uint8_t, 256> kPaletteCurveRed = stepCurve(kRedSteps);
constexpr std::array<uint8_t, 256> kPaletteCurveGreen = stepCurve(kGreenSteps);
constexpr std::array<uint8_t, 256> kPaletteCurveBlue = stepCurve(kBlueSteps);
// The totals are the step counts. warm multiplies them by 4, so red peaks at 248, green at 240 and
// blue at 44.
static_assert(kPaletteCurveRed[255] == 62 && kPaletteCurveGreen[255] == 60 && kPaletteCurveBlue[255] == 11);

// Applying this three times takes 128 to 181, then 229, then 252; the clamp in steepCurve keeps
// any result a byte.
int32_t quarterSine(int32_t x) {
  return static_cast<int32_t>(256.0 * std::sin(static_cast<double>(x) * 0.006135923151542565));
}

struct Scalars {
  float speedMul, dotMul, dotAdd;
  int32_t threshold1, substitute1, threshold2, substitute2, countMul;
};

// The columns follow Scalars. The default "Num Particles" of 0.17 gives trunc(1024 x 0.17 + 10) =
// 184 particles in modes 0, 2 and 4, and 53 in the others.
constexpr Scalars kScalars[kModeCount] = {
    {10, 256, 0, 12, 50, 20, 0, 1024}, {8, 164, 92, 0, 0, 0, 0, 256}, {6, 256, 0, 0, 30, 5, 10, 1024},
    {8, 192, 64, 0, 0, 0, 0, 256},     {10, 256, 0, 12, 50, 20, 0, 1024}, {6, 164, 92, 0, 0, 0, 0, 256},
    {6, 164, 92, 0, 0, 0, 0, 256},     {6, 164, 92, 0, 0, 0, 0, 256},   {6, 164, 92, 0, 0, 0, 0, 256},
};

// Entry i of mode m's three tables (red, green, blue).
std::array<uint8_t, 3> colours(int32_t mode, int32_t i) {
  const auto grey = [](int32_t v) { return std::array<uint8_t, 3>{uint8_t(v), uint8_t(v), uint8_t(v)}; };
  const auto warm = [](int32_t at) {
    const auto j = static_cast<std::size_t>(at);
    return std::array<uint8_t, 3>{uint8_t(4 * kPaletteCurveRed[j]), uint8_t(4 * kPaletteCurveGreen[j]),
                                  uint8_t(4 * kPaletteCurveBlue[j])};
  };
  const float fi = static_cast<float>(i);
  // This factor is exactly 1/256, so modes 6 to 8 use angles from 0 to just under 1 radian; mode 6
  // at i = 255 gives trunc(255 sin 0.996) = 214.
  const float at = fi * 0.00390625f;
  switch (mode) {
    case 0:
      return grey(steepCurve(i));
    case 1:
      return grey(255 - i);
    case 2:
      return grey((steepCurve(i) * steepCurve(i)) >> 8);
    // At i = 127 the value is 8 x 32 = 256, which wraps to 0, while i = 128 gives 224.
    case 3:
      return grey((32 * ((255 - i) >> 4)) & 255);  // a multiplier of 32 wraps once: two staircases
    case 4:
      return warm(steepCurve(i));
    case 5:
      return warm(255 - i);
    case 6:
      return grey(static_cast<int32_t>(fi * std::sin(at)));
    case 7:
      return grey(static_cast<int32_t>(fi * std::cos(at)));
    default:
      return grey(static_cast<int32_t>(std::cos(at) * std::cos(static_cast<float>(255 - i) * 0.00390625f) * fi));
  }
}

}  // namespace

uint8_t steepCurve(int32_t i) {
  return static_cast<uint8_t>(std::clamp(quarterSine(quarterSine(quarterSine(i))), 0, 255));
}

void makeModes(ModeTable& modes) {
  for (int32_t m = 0; m < kModeCount; ++m) {
    const Scalars& s = kScalars[m];
    ModeRecord& r = modes[static_cast<std::size_t>(m)];
    r.speedMul = s.speedMul;
    // No mode adds a speed offset, and every mode lets all eight attractors pull.
    r.speedAdd = 0.0f;
    r.dotMul = s.dotMul;
    r.dotAdd = s.dotAdd;
    r.densityThreshold1 = s.threshold1;
    r.densitySubstitute1 = s.substitute1;
    r.densityThreshold2 = s.threshold2;
    r.densitySubstitute2 = s.substitute2;
    r.countMul = s.countMul;
    r.attractorCount = 8;
    for (int32_t i = 0; i < 256; ++i) {
      const std::array<uint8_t, 3> c = colours(m, i);
      const auto j = static_cast<std::size_t>(i);
      r.lutR[j] = c[0];
      r.lutG[j] = c[1];
      r.lutB[j] = c[2];
    }
  }
}

}  // namespace painterly
