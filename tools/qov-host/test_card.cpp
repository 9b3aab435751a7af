/*
 * Draws the stereo test card as two separately rendered eye images, each blitted into its half of
 * a four-channel card. Each eye is painted back to front: background, colour bars and the
 * scrolling ramp, the grid and its coordinate labels, the square, the shadowed text, then the
 * border. The rectangles for the text and for the square's whole sweep are worked out before the
 * labels, so a label that would collide with them is skipped. Apart from the counter's digits, the
 * picture depends only on the frame modulo kCardCycle.
 */
#include "tools/qov-host/test_card.h"

#include <algorithm>
#include <string>

#include "tools/qov-host/font.h"

namespace qovhost {
namespace {

constexpr Colour kBackground{40, 40, 40};
constexpr Colour kGrid{128, 128, 128};
constexpr Colour kLabel{210, 210, 210};
constexpr Colour kName{240, 240, 240};
constexpr Colour kSquare{0, 150, 255};
constexpr Colour kBars[] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                            {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};

struct EyeStyle {
  const char* name;
  const char* number;
  Colour border;
  int shiftSign;  // towards the other eye: crossed disparity
};
constexpr EyeStyle kLeftEye{"LEFT", "EYE 1", {0, 0, 255}, +1};
constexpr EyeStyle kRightEye{"RIGHT", "EYE 2", {255, 255, 0}, -1};

struct Rect {
  int64_t x0, y0, x1, y1;
  // Edges are half-open, so rectangles that only touch do not overlap.
  bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// A line of text centred across `width`, its shadow included.
Rect centredText(const std::string& text, int scale, int64_t width, int64_t y) {
  // The extra `scale` on the right and bottom is the shadow's room; text wider than `width` gets a
  // negative x.
  const int64_t x = (width - textWidth(text, scale)) / 2;
  return {x, y, x + textWidth(text, scale) + scale, y + textHeight(scale) + scale};
}

// Largest scale, up to `wanted`, at which the text fits in `room` pixels.
int fittingScale(const std::string& text, int64_t room, int wanted) {
  int scale = wanted;
  while (scale > 1 && textWidth(text, scale) > room) --scale;
  return scale;
}

// Where the square's centre is, from -1 to 1 times its sweep: a triangle
// wave in whole steps that starts in the middle going right.
int64_t sweepStep(uint64_t frame, int64_t sweep) {
  constexpr auto quarter = static_cast<int64_t>(kCardCycle / 4);
  const auto t = static_cast<int64_t>((frame + kCardCycle / 4) % kCardCycle);  // 0 at the left end
  const int64_t up = t <= 2 * quarter ? t : 4 * quarter - t;                                // 0 .. 2 quarters
  // With kCardCycle 48 the quarter is 12: frame 0 gives t 12 and 0; frame 12 gives t 24 and
  // +sweep; frame 36 gives t 0 and -sweep.
  return (up - quarter) * sweep / quarter;
}

Image renderEye(uint32_t w, uint32_t h, const EyeStyle& style, uint64_t frame) {
  Image eye(w, h, 4);
  fillRect(eye, 0, 0, w, h, kBackground);
  // A zero-sized eye returns here, before any of the layout below divides by its size.
  if (w == 0 || h == 0) return eye;
  const int64_t W = w;
  const int64_t H = h;
  // Gaps and borders scale with height: 540 rows give a unit of 5, under 216 rows give 1.
  const int64_t unit = std::max<int64_t>(1, H / 108);
  const int64_t barsEnd = H / 5;
  const int64_t rampStart = H - H * 3 / 20;

  for (int64_t i = 0; i < 8; ++i) fillRect(eye, i * W / 8, 0, (i + 1) * W / 8, barsEnd, kBars[i]);
  // The ramp shifts right by `scroll` columns and wraps, so frame 0 runs dark at the left to light
  // at the right.
  const auto scroll = static_cast<int64_t>(frame % kCardCycle) * W / static_cast<int64_t>(kCardCycle);
  for (int64_t x = 0; x < W; ++x) {
    const int64_t from = (x - scroll + W) % W;
    // A one-column eye would divide by zero, so it gets 0.
    const auto v = static_cast<uint8_t>(W == 1 ? 0 : from * 255 / (W - 1));
    fillRect(eye, x, rampStart, x + 1, H, Colour{v, v, v});
  }

  const int64_t border = 2 * unit;
  const int nameScale = fittingScale(style.name, W - 4 * unit, static_cast<int>(std::max<int64_t>(1, H / 60)));
  const int numberScale = std::max(1, nameScale / 2);
  const Rect name = centredText(style.name, nameScale, W, barsEnd + 2 * unit);
  const Rect number = centredText(style.number, numberScale, W, name.y1 + 2 * unit);
  // The counter's room is that of five digits, so the labels around it do not
  // come and go with its width.
  const std::string counter = "FRAME " + std::to_string(frame);
  const Rect counterRoom = centredText("FRAME 00000", numberScale, W, number.y1 + 2 * unit);
  // Starts at the fixed room's top, centred by its own width.
  const Rect counterText = centredText(counter, numberScale, W, counterRoom.y0);
  const int64_t side = std::max<int64_t>(1, H / 8);
  const int64_t sweep = W / 8;
  // At least one column towards the other eye, the side shiftSign gives.
  const int64_t middle = W / 2 + style.shiftSign * std::max<int64_t>(1, W / 32);
  const int64_t cx = middle + sweepStep(frame, sweep);
  const int64_t cy = H * 5 / 8;
  // x1 and y1 are x0 and y0 plus `side`, so an odd side keeps its full size.
  const Rect square{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
  // Labels keep out of the square's whole sweep.
  const Rect lane{middle - sweep - side / 2, square.y0, middle + sweep - side / 2 + side, square.y1};

  // At least 8 pixels, so tiny eyes do not fill with lines.
  const int64_t spacing = std::max<int64_t>(8, H / 9);
  for (int64_t x = 0; x < W; x += spacing) fillRect(eye, x, 0, x + 1, H, kGrid);
  for (int64_t y = 0; y < H; y += spacing) fillRect(eye, 0, y, W, y + 1, kGrid);
  for (int64_t y = barsEnd; y < rampStart; ++y) {
    if (y % spacing != 0) continue;
    for (int64_t x = 0; x < W; x += spacing) {
      const std::string text = std::to_string(x) + "," + std::to_string(y);
      // Keeps labels clear of the left border.
      const int64_t lx = std::max(x + 2, border + 1);
      const Rect label{lx, y + 2, lx + textWidth(text, 1), y + 2 + textHeight(1)};
      // A label must end before the next grid line, the right border and the ramp.
      const bool fits = label.x1 < std::min(W - border, x + spacing) && label.y1 < rampStart;
      if (fits && !label.overlaps(name) && !label.overlaps(number) && !label.overlaps(counterRoom) &&
          !label.overlaps(lane)) {
        drawText(eye, label.x0, label.y0, text, 1, kLabel);
      }
    }
  }

  // Drawn after the labels, and before the text so the text stays on top.
  fillRect(eye, square.x0, square.y0, square.x1, square.y1, kSquare);
  // Light letters stay readable through either filter of a glasses anaglyph.
  drawShadowedText(eye, name.x0, name.y0, style.name, nameScale, kName, style.border);
  drawShadowedText(eye, number.x0, number.y0, style.number, numberScale, kLabel);
  drawShadowedText(eye, counterText.x0, counterText.y0, counter, numberScale, kLabel);

  // Borders come last, so nothing covers them.
  fillRect(eye, 0, 0, W, border, style.border);
  fillRect(eye, 0, H - border, W, H, style.border);
  fillRect(eye, 0, 0, border, H, style.border);
  fillRect(eye, W - border, 0, W, H, style.border);
  return eye;
}

}  // namespace

Image renderTestCard(uint32_t width, uint32_t height, uint64_t frame) {
  Image card(width, height, 4);
  const uint32_t leftWidth = width / 2;
  blit(card, renderEye(leftWidth, height, kLeftEye, frame), 0, 0);
  // The right eye takes the remaining columns, so an odd width gives it the extra one.
  blit(card, renderEye(width - leftWidth, height, kRightEye, frame), leftWidth, 0);
  return card;
}

}  // namespace qovhost
