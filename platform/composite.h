#pragma once
// Our stand-in for the image library's constant-alpha composite: the published
// "over", "atop" and "plus" rules with one constant alpha per source image.

#include <cstdint>

namespace platform {

// Values as the image library numbers its alpha types.
enum class AlphaType : int32_t { Over = 0, ATop = 3, Plus = 5 };

// With a1 = alphaA / 255 and a2 = alphaB / 255, per byte:
//   over: a1*A + (1 - a1)*a2*B    atop: a1*a2*A + (1 - a1)*a2*B    plus: a1*A + a2*B
// rounded to nearest (the denominators 255 and 65025 are odd, so never halfway),
// plus saturating at 255. channels 3 composites all three bytes of a pixel;
// channels 4 composites the first three and leaves the destination's fourth
// byte alone. The images hold pixelCount packed pixels. dst may be srcA or srcB.
void alphaCompositeConstant(const uint8_t* srcA, uint8_t alphaA, const uint8_t* srcB,
                            uint8_t alphaB, uint8_t* dst, int64_t pixelCount, int channels,
                            AlphaType type);

}  // namespace platform
