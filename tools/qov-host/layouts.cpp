/*
 * Gives each stereo layout code a printable name and a slider value that selects it, for the two
 * layout parameters. kFamilies maps ranges of codes to names, familyOf finds the family of a code,
 * and named turns one of the library's code lists into names in the same order, each with a value
 * for its position. layoutsOf builds the two lists once and hands them out by parameter name, and
 * layoutSelectedBy turns a slider value back into one of their entries.
 */
#include "tools/qov-host/layouts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "stereo/frames.h"
#include "stereo/frames.h"

namespace qovhost {
namespace {

// A name for each layout code; a glasses family names its five codes
// "red-cyan", "red-cyan-2", ... "red-cyan-5".
struct Family {
  // The family's first code; its codes run from here up to code + codes - 1.
  int32_t code;
  int32_t codes;
  const char* name;
};

constexpr std::array<Family, 17> kFamilies = {{
    {stereo::Frames, 1, "frames"},
    {stereo::SideBySide, 1, "side-by-side"},
    {stereo::TopBottom, 1, "top-bottom"},
    {stereo::Checkerboard, 1, "checkerboard"},
    {stereo::Lines, 1, "lines"},
    {stereo::Columns, 1, "columns"},
    {stereo::RedGreen, 5, "red-green"},
    {stereo::RedBlue, 5, "red-blue"},
    {stereo::RedCyan, 5, "red-cyan"},
    {stereo::YellowBlue, 5, "yellow-blue"},
    {stereo::SepiaBlue, 5, "sepia-blue"},
    {stereo::AmberBlue, 5, "amber-blue"},
    {stereo::LightYellowLilac, 5, "light-yellow-lilac"},
    {stereo::GreenPurple, 5, "green-purple"},
    {stereo::ChromaDepth, 1, "chromadepth"},
    {stereo::Copy, 1, "copy"},
    {stereo::Undefined, 1, "undefined"},
}};

// Returns the first family whose range, code up to but not including code + codes, holds the code,
// or null: RedCyan + 2 falls in the five codes of red-cyan.
constexpr const Family* familyOf(int32_t code) {
  for (const Family& f : kFamilies) {
    if (code >= f.code && code < f.code + f.codes) return &f;
  }
  return nullptr;
}

template <std::size_t N>
constexpr bool everyCodeNamed(const std::array<int32_t, N>& list) {
  for (int32_t code : list) {
    if (familyOf(code) == nullptr) return false;
  }
  return true;
}
// Checked at compile time, so the dereference of familyOf in named never meets null for a code of
// either library list.
static_assert(everyCodeNamed(stereo::inputLayouts) && everyCodeNamed(stereo::outputLayouts),
              "a layout code of the library has no name here");

// The shortest decimal in the middle half of the index's slider range, so
// that a host rounding the value a little still lands on the same layout.
float selectingValue(int32_t index, int32_t count) {
  // The centre of the index's slot, then one to six decimals in turn: index 2 of 17 has centre 2.5
  // / 17 ≈ 0.1471; 0.1 is 0.047 away, beyond 0.25 / 17 ≈ 0.0147, but 0.15 is 0.0029 away and is
  // returned if layoutIndex maps it back to 2.
  const double middle = (index + 0.5) / count;
  for (double scale = 10; scale <= 1e6; scale *= 10) {
    const auto value = static_cast<float>(std::round(middle * scale) / scale);
    if (std::abs(value - middle) <= 0.25 / count && stereo::layoutIndex(value, count) == index) return value;
  }
  // No decimal of up to six places passed both tests: the exact centre.
  return static_cast<float>(middle);
}

template <std::size_t N>
std::vector<Layout> named(const std::array<int32_t, N>& list) {
  std::vector<Layout> out;
  for (std::size_t i = 0; i < N; ++i) {
    const Family& f = *familyOf(list[i]);
    std::string name = f.name;
    // A family's first code keeps the bare name, the others add their place from 1: RedCyan + 2
    // becomes "red-cyan-3".
    if (list[i] != f.code) name.append("-").append(std::to_string(list[i] - f.code + 1));
    out.push_back({name, selectingValue(static_cast<int32_t>(i), static_cast<int32_t>(N))});
  }
  return out;
}

}  // namespace

const std::vector<Layout>& layoutsOf(const std::string& parameterName) {
  // Ties each list's length to the conversion table's row and column counts, checked at compile
  // time.
  static_assert(stereo::inputLayouts.size() == stereo::kConversionRows);
  static_assert(stereo::outputLayouts.size() == stereo::kConversionColumns);
  // Built once, on the first call; the references returned stay valid for the rest of the run.
  static const std::vector<Layout> input = named(stereo::inputLayouts);
  static const std::vector<Layout> output = named(stereo::outputLayouts);
  static const std::vector<Layout> none;
  if (parameterName == "3D Input Type") return input;
  if (parameterName == "3D Output Type") return output;
  return none;
}

const Layout* layoutSelectedBy(const std::string& parameterName, float value) {
  const std::vector<Layout>& layouts = layoutsOf(parameterName);
  if (layouts.empty()) return nullptr;
  const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;  // NaN reads 0
  const auto count = static_cast<int32_t>(layouts.size());
  // The clamp keeps the index inside the list whatever layoutIndex gives at the ends of the range,
  // such as for 1.0.
  return &layouts[static_cast<std::size_t>(std::clamp(stereo::layoutIndex(clamped, count), 0, count - 1))];
}

}  // namespace qovhost
