#pragma once
// The pixel paths a layout test runs every routine on: pixel size and alpha
// flag.

namespace testsupport {

struct PathCase {
  const char* name;
  int bytesPerPixel;
  bool alphaFlag;
  // The opaque path: 4-byte pixels whose alpha byte is written as 255.
  constexpr bool opaque() const { return bytesPerPixel == 4 && !alphaFlag; }
};

// The 3-byte path ignores the flag, so it runs both ways.
inline constexpr PathCase kPaths[] = {
    {"alpha kept", 4, true}, {"opaque alpha", 4, false}, {"3 bytes", 3, false}, {"3 bytes, alpha flag set", 3, true}};

}  // namespace testsupport
