#pragma once
// The pixel paths a layout test runs every routine on: pixel size and alpha
// flag.

namespace testsupport {

struct PathCase {
  const char* name;
  int bytesPerPixel;
  bool alphaFlag;
  // Path B: 4-byte pixels whose alpha byte is written as 255.
  constexpr bool opaque() const { return bytesPerPixel == 4 && !alphaFlag; }
};

// Path C ignores the flag, so it runs both ways.
inline constexpr PathCase kPaths[] = {
    {"A", 4, true}, {"B", 4, false}, {"C", 3, false}, {"C, alpha flag set", 3, true}};

}  // namespace testsupport
