#pragma once
// What a deliverable tells its host before any instance exists: the info
// records, the capability answers and the parameter table with its defaults.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shell {

struct ParamDef {
  float defaultValue;
  char name[16];  // zero-padded
};

enum class EyeSwapTest {
  AboveHalf,  // "Switch Eyes Out" swaps when the value is above 0.5
  BelowHalf,  // ... when it is below 0.5, so its default 0 swaps
};

inline constexpr uint32_t kParameterTypeStandard = 10;  // a float from 0 to 1
inline constexpr uint32_t kApiMajorVersion = 1;
inline constexpr uint32_t kApiMinorVersion = 0;
inline constexpr uint32_t kPluginMajorVersion = 3;
inline constexpr uint32_t kPluginTypeEffect = 0;

struct Identity {
  std::array<char, 4> uniqueId;  // no terminator
  std::string_view name;         // at most 16 characters, zero-padded in the info record
  uint32_t minorVersion;
  const char* description;
  const char* about;
  uint32_t parameterCount;
  uint32_t capability24Bit = 1;  // what getPluginCaps answers for 24-bit video
  uint32_t parameterType = kParameterTypeStandard;
  EyeSwapTest switchEyesOut = EyeSwapTest::AboveHalf;
};

consteval std::array<char, 4> fourCC(const char (&id)[5]) { return {id[0], id[1], id[2], id[3]}; }

consteval bool validIdentity(const Identity& id) {
  return !id.name.empty() && id.name.size() <= 16 && id.description != nullptr &&
         id.about != nullptr && id.parameterCount >= 6;
}

// getPluginCaps, indices 0 to 21: 16-bit, 24-bit, 32-bit video, processFrameCopy,
// ..., minimum and maximum input frames (10, 11), copy-or-in-place preference (15).
inline constexpr std::array<uint32_t, 22> kCommonCapabilities = {
    0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 3, 1, 2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
inline constexpr uint32_t kCapability24Bit = 1;

constexpr uint32_t capabilityAnswer(const Identity& id, uint32_t index) {
  if (index >= kCommonCapabilities.size()) return 0;
  if (index == kCapability24Bit) return id.capability24Bit;
  return kCommonCapabilities[index];
}

// The stereo rows that close every parameter table. "FX Amount" stands before
// them in the deliverables that mix the effected eye with the unprocessed one.
struct StereoDefaults {
  bool hasFxAmount;
  float outputType;  // "3D Output Type"
  float ctrXLeftEye;
  float ctrXRightEye;
};

inline constexpr std::size_t kStereoRowCount = 6;

consteval std::size_t stereoRowCount(StereoDefaults d) {
  return kStereoRowCount + (d.hasFxAmount ? 1 : 0);
}

template <StereoDefaults D, std::size_t N>
consteval std::array<ParamDef, N + stereoRowCount(D)> closeWithStereoRows(
    const std::array<ParamDef, N>& effectRows) {
  std::array<ParamDef, N + stereoRowCount(D)> table{};
  std::size_t i = 0;
  for (const ParamDef& row : effectRows) table[i++] = row;
  if constexpr (D.hasFxAmount) table[i++] = ParamDef{1.0f, "FX Amount"};
  table[i++] = ParamDef{0.0f, "3D Input Type"};
  table[i++] = ParamDef{D.outputType, "3D Output Type"};
  table[i++] = ParamDef{D.ctrXLeftEye, "CtrX Left Eye"};
  table[i++] = ParamDef{D.ctrXRightEye, "CtrX Right Eye"};
  table[i++] = ParamDef{0.0f, "Switch Eyes In"};
  table[i++] = ParamDef{0.0f, "Switch Eyes Out"};
  return table;
}

// Positions of the stereo parameters, counted from the end of every table.
struct StereoIndices {
  uint32_t fxAmount;  // only meaningful where the table has "FX Amount"
  uint32_t inputType;
  uint32_t outputType;
  uint32_t ctrXLeftEye;
  uint32_t ctrXRightEye;
  uint32_t switchEyesIn;
  uint32_t switchEyesOut;
};

constexpr StereoIndices stereoIndices(uint32_t parameterCount) {
  const uint32_t first = parameterCount - static_cast<uint32_t>(kStereoRowCount);
  return {first - 1, first, first + 1, first + 2, first + 3, first + 4, first + 5};
}

}  // namespace shell
