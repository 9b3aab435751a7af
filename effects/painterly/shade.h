#pragma once
// The final shading: each eye's result image multiplied by its dot density,
// put through the mode's two substitutions and, with "Noise Level", a film
// grain, into the output eyes; 32-bit frames take their alpha by "Noise
// AMode".

#include <cstdint>

namespace painterly {

struct ShadeSettings {
  int32_t noiseLevel;      // trunc(128 x "Noise Level"); grain from 1
  int32_t noiseAlphaMode;  // trunc(2 x "Noise AMode"): 2 copied, 1 shaded, else 255
  int32_t noiseOffset;     // where this frame's grain starts in the noise buffer, 0..9999
  int32_t threshold1, substitute1, threshold2, substitute2;  // the mode's
};

// The factor a pixel's density m shades with: m plus the grain of its noise
// byte where grain is on, then the two substitutions, then limited to 0..255.
constexpr int32_t shadeFactor(const ShadeSettings& s, int32_t m, uint8_t noise) {
  if (s.noiseLevel > 0) m = m + ((noise * s.noiseLevel) >> 8) - (s.noiseLevel >> 1);
  if (m < s.threshold1) m = s.substitute1;
  if (m < s.threshold2) m = s.substitute2;
  return m < 1 ? 0 : m > 254 ? 255 : m;
}

struct ShadeImages {
  const uint8_t* density[2];
  const uint8_t* result[2];
  const uint8_t* input[2];  // read for their alpha bytes only
  uint8_t* output[2];
  const uint8_t* noise;     // from the frame's offset: pixel i reads noise[i]
};

// Pixels [begin, end) of both eyes, for 3- or 4-byte pixels (others: nothing).
void shadePixels(const ShadeSettings& s, int32_t bytesPerPixel, const ShadeImages& images, int64_t begin,
                 int64_t end);

}  // namespace painterly
