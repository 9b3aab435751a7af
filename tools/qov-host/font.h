#pragma once
// A tiny 5 x 7 bitmap font for the test card and the contact sheet: digits,
// capitals and a little punctuation; small letters are drawn as capitals.

#include <cstdint>
#include <string_view>

#include "tools/qov-host/image.h"

namespace qovhost {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kCellWidth = 6;  // one column of space after each glyph
inline constexpr int kCellHeight = 8;

// Size of a line of text drawn at the given scale.
constexpr int64_t textWidth(std::string_view text, int scale) {
  return text.empty() ? 0 : (static_cast<int64_t>(text.size()) * kCellWidth - 1) * scale;
}
constexpr int64_t textHeight(int scale) { return int64_t{kGlyphHeight} * scale; }

// Draws one line with its top-left corner at (x, y), clipped to the image.
void drawText(Image& image, int64_t x, int64_t y, std::string_view text, int scale, Colour colour);

// The same with a one-step shadow below and to the right, readable on any
// background.
void drawShadowedText(Image& image, int64_t x, int64_t y, std::string_view text, int scale, Colour colour,
                      Colour shadow = Colour{0, 0, 0});

}  // namespace qovhost
