#pragma once
// The vocabulary of the stereo conversion library: layout codes, the lists
// behind "3D Input Type" and "3D Output Type", the two-eye frame record, the
// host frame set and the conversion request.

#include <array>
#include <cstdint>

namespace stereo {

enum MultiFormat : int32_t {
  Undefined = 1,
  Frames = 1001,
  SideBySide = 1002,
  TopBottom = 1003,
  Checkerboard = 1005,
  Lines = 1006,
  Columns = 1007,
  RedGreen = 1008,  // each glasses family: base code, variants 1 to 5 at base + v - 1
  RedBlue = 1013,
  RedCyan = 1018,
  YellowBlue = 1026,
  SepiaBlue = 1031,
  AmberBlue = 1036,
  LightYellowLilac = 1041,
  GreenPurple = 1046,
  ChromaDepth = 1051,
  Copy = 1052,
};

constexpr int32_t glassesCode(int32_t family, int32_t variant) { return family + variant - 1; }

inline constexpr std::array<int32_t, 10> inputLayouts = {
    Frames, SideBySide, TopBottom, Checkerboard, Lines, Columns, RedCyan, ChromaDepth, Copy, Undefined};
inline constexpr std::array<int32_t, 10> inputLayoutVariants = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0};

namespace detail {
consteval std::array<int32_t, 49> makeOutputLayouts() {
  std::array<int32_t, 49> codes{};
  std::size_t i = 0;
  for (int32_t c : {Frames, SideBySide, TopBottom, Checkerboard, Lines, Columns}) codes[i++] = c;
  for (int32_t c = 1008; c <= 1022; ++c) codes[i++] = c;  // red-green, red-blue, red-cyan
  for (int32_t c = 1026; c <= 1052; ++c) codes[i++] = c;  // yellow-blue .. green-purple, ChromaDepth, Copy
  codes[i++] = Undefined;
  return codes;
}
consteval std::array<int32_t, 49> makeOutputLayoutVariants() {
  std::array<int32_t, 49> variants{};
  // Seven families with variants 1 to 5 from index 6; green-purple (41 to 45) keeps 0.
  for (std::size_t i = 6; i < 41; ++i) variants[i] = static_cast<int32_t>((i - 6) % 5 + 1);
  return variants;
}
}  // namespace detail

inline constexpr std::array<int32_t, 49> outputLayouts = detail::makeOutputLayouts();
inline constexpr std::array<int32_t, 49> outputLayoutVariants = detail::makeOutputLayoutVariants();

// One stored image, or a pair of them, carrying the two eyes of a picture.
struct MultiFrame {
  int32_t format;
  int32_t bytesPerPixel;
  uint8_t* pEye1_FrameData;
  int32_t eye1Width;
  int32_t eye1Height;
  uint8_t* pEye2_FrameData;
  int32_t eye2Width;
  int32_t eye2Height;
};

inline constexpr MultiFrame kEmptyMultiFrame{Undefined, 0, nullptr, 0, 0, nullptr, 0, 0};

inline constexpr int kMaxFramesInSet = 16;

struct MultiFrameSet {
  int32_t inCount;
  MultiFrame* inFrames[kMaxFramesInSet];
  int32_t outCount;
  MultiFrame* outFrames[kMaxFramesInSet];
};

// The request handed to every conversion callback; a flag counts as set only
// when it equals 1.
struct ConversionParams {
  int32_t bytesPerPixel;
  int32_t swapDestinationEyes;
  int32_t alphaFlag;
  int32_t swapSourceEyes;
  int32_t sourceFormat;
  int32_t sourceVariant;
  int32_t sourceFamily;
  int32_t destinationVariant;
  int32_t destinationFamily;
};
static_assert(sizeof(ConversionParams) == 9 * sizeof(int32_t));

using ConversionCallback = int (*)(MultiFrame* source, MultiFrame* destination,
                                   ConversionParams* request);

struct ConversionEntry {
  int32_t inCode;
  int32_t outCode;
  ConversionCallback conversion;
};

inline constexpr int kConversionRows = 10;
inline constexpr int kConversionColumns = 49;

// The index a layout slider names in a list of `listSize` entries:
// trunc(listSize x value) with the product rounded to single precision first.
constexpr int32_t layoutIndex(float value, int32_t listSize) {
  return static_cast<int32_t>(static_cast<float>(listSize) * value);
}

}  // namespace stereo
