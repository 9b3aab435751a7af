#pragma once
// The conversion callbacks: one for every pair of an input and an output
// layout that the dispatch table names. Each stamps the layout codes of its two
// records, runs one or two split and combine routines with the request's flags
// and pixel size, and reports a failed routine under its own caption.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stereo/frames.h"

namespace stereo {

inline constexpr const char* kConversionFailedText = "Conversion failed!";
inline constexpr std::size_t kConversionCount = 67;

// The default cell of the table, and the conversion of every input layout
// that has no split of its own.
ConversionCallback frameMultiConversion_3D_FramesToFrames();

// The callback at cell (inCode, outCode) of the dispatch table.
ConversionCallback conversionFor(int32_t inCode, int32_t outCode);

// Every callback by its name ("frameMultiConversion_3D_SideBySideToLines"),
// and back; nullptr and "" for names and pointers that are not ours. Only
// tests ask, to tell which callback fills a cell; they stay here because the
// names are the callbacks' own, which their failure captions are built from.
ConversionCallback conversionNamed(std::string_view name);
std::string_view conversionName(ConversionCallback callback);

}  // namespace stereo
