/*
 * A pixel-by-pixel version of the painterly effect, run for each frame by runEffectPlain on one
 * PainterlyState. It picks the mode, seeds the particle cloud once and advances it afterwards,
 * then rebuilds both eyes' canvases from the input and stamps every particle as a brush dot on
 * each eye's canvas and density map. A luma-keyed, displaced resample of the canvases is blended
 * into the result buffers, shaded by density (plus optional grain) into the output eyes, and
 * overwritten in place by a second keyed pass from the input. The results are then mixed with the
 * shaded output by the feedback amount.
 */
#include "tests/painterly/reference.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/painterly/luma.h"
#include "shell/eye_mix.h"

namespace painterly::reference {
namespace {

// Both canvases and density maps are cleared each frame, so nothing painted in earlier frames
// survives here. Canvases are always 4 bytes per pixel, whatever the input depth.
void prepareCanvases(PainterlyState& st, ParameterValues v, const shell::Eyes& eyes) {
  const int64_t n = int64_t{st.width} * st.height;
  const int32_t bpp = st.bytesPerPixel;
  uint8_t* canvases[2] = {st.canvasEye1.get(), st.canvasEye2.get()};
  std::memset(st.densityMapEye1.get(), 0, std::size_t(n));
  std::memset(canvases[0], 0, std::size_t(4 * n));
  std::memset(st.densityMapEye2.get(), 0, std::size_t(n));
  std::memset(canvases[1], 0, std::size_t(4 * n));
  // With the defaults, "In Amount" 0.99 gives 252 and "In Mul" 0.01 gives 11 after truncation.
  const auto amount = static_cast<int32_t>(255.0f * v[param::kInAmount]);
  const auto divisor = static_cast<int32_t>(1023.0f * v[param::kInMul] + 1.0f);
  const auto alphaIndex = static_cast<int32_t>(2.0f * v[param::kAlphaMode]);
  // With no input copy the canvases stay black. At 4 bytes their alpha becomes 255; at 3 bytes it
  // keeps the cleared 0.
  if (amount == 0) {
    if (bpp == 4) {
      for (uint8_t* canvas : canvases)
        for (int64_t i = 0; i < n; ++i) canvas[4 * i + 3] = 255;
    }
    return;
  }
  // The cast keeps only the low byte. For example, 12 * 252 / 11 = 274 is stored as 18, while 11
  // becomes exactly 252.
  const auto q = [&](int32_t b) { return static_cast<uint8_t>((b * amount) / divisor); };
  for (int64_t i = 0; i < n; ++i) {
    for (int e = 0; e < 2; ++e) {
      const uint8_t* in = eyes.input[e] + i * bpp;
      uint8_t* c = canvases[e] + 4 * i;
      for (int k = 0; k < 3; ++k) c[k] = q(in[k]);
      // "Alpha Mode" below 0.5 gives opaque alpha, 0.5 up to 1 scales alpha like a colour byte,
      // and 1 copies it.
      if (bpp == 4) c[3] = alphaIndex == 0 ? uint8_t{255} : alphaIndex == 1 ? q(in[3]) : in[3];
    }
  }
}

void paintParticles(PainterlyState& st, const FrameQuantities& fq) {
  const PaintSettings s = paintSettings(st.width, st.height, fq);
  const ModeRecord& mode = *st.currentMode;
  uint8_t* canvases[2] = {st.canvasEye1.get(), st.canvasEye2.get()};
  uint8_t* densities[2] = {st.densityMapEye1.get(), st.densityMapEye2.get()};
  for (int32_t k = 0; k < st.cloud.particleCount; ++k) {
    const Particle& p = st.cloud.particles[std::size_t(k)];
    const Projection q = projectParticle(s, p);
    // Each colour byte is looked up by the low byte of its particle component in the current
    // mode's tables, and the B, G, R tables fill canvas bytes 0, 1, 2.
    const uint8_t colour[3] = {mode.lutB[p.c0 & 255], mode.lutG[p.c1 & 255], mode.lutR[p.c2 & 255]};
    for (int e = 0; e < 2; ++e) {
      stampDot(q, q.column[e], colour, st.brushTable->texels.data(), st.width, st.height, canvases[e], densities[e]);
    }
  }
}

// Brings c into [0, size) by whole multiples of size. With size 10: 25 becomes 5, -3 becomes 7 and
// -10 becomes 0.
int64_t wrapLiterally(int64_t c, int64_t size) {
  if (c >= size) c -= size * (c / size);
  if (c < 0) c += size * ((size - 1 - c) / size);
  return c;
}

void lumaPass(PainterlyState& st, LumaPass pass, ParameterValues v, const uint8_t* const sources[2], int32_t srcBpp,
              const shell::Eyes& eyes) {
  const int64_t w = st.width, h = st.height;
  const int32_t bpp = st.bytesPerPixel;
  if (bpp != 3 && bpp != 4) return;
  const LumaKeySettings s = lumaKeySettings(v, pass == LumaPass::Dot ? param::kDotSrcZoom : param::kInSrcZoom);
  const LumaGeometry g = lumaGeometry(st.width, st.height, v[param::kCtrXLeftEye], v[param::kCtrXRightEye]);
  const int64_t sn = st.sinCosTable[s.rotationIndex].sinValue, cs = st.sinCosTable[s.rotationIndex].cosValue;
  // When linked, both eyes use eye 1's key distance, so a pixel is inside the band for both eyes
  // or for neither.
  const bool linked = bpp == 4 && (s.alphaMode == 1 || (pass == LumaPass::Input && s.alphaMode == 2));
  uint8_t* results[2] = {st.resultEye1.get(), st.resultEye2.get()};
  const auto luma = [](const uint8_t* p) {
    // The weights sum to 16385 over 2^14, and each term truncates on its own. White therefore
    // gives 76 + 149 + 29 = 254.
    return ((p[0] * 4899) >> 14) + ((p[1] * 9617) >> 14) + ((p[2] * 1869) >> 14);
  };
  const auto blend = [&](uint8_t old, uint8_t target) {
    // Moves the stored result toward the target by displace/1024. Because the old result is read
    // first, the buffer carries over whatever the previous pass or frame left.
    return static_cast<uint8_t>(old + ((s.displace * (target - old)) >> 10));
  };
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      const int32_t d1 = std::abs(luma(sources[0] + (y * w + x) * srcBpp) - s.keyValue);
      for (int e = 0; e < 2; ++e) {
        const uint8_t* src = sources[e];
        const int32_t d = linked ? d1 : std::abs(luma(src + (y * w + x) * srcBpp) - s.keyValue);
        const bool inside = d <= s.band.range;
        const uint8_t* sample = src + (y * w + x) * srcBpp;
        if (inside) {
          // z falls as the key distance d grows. It scales the pixel's offset from the centre (eye
          // 1 or 2's shift taken off x) by z/256 before a 16.16 rotation by the table's sine and
          // cosine, and the sampled position is wrapped back into the frame.
          const int64_t z = (s.band.base - d * s.band.slope) >> 16;
          const int64_t dy = (z * (y - g.centreY)) >> 8;
          const int64_t dx = (z * (x - g.shift[e] - g.centreX)) >> 8;
          const int64_t u = wrapLiterally(g.centreX + ((cs * dx) >> 16) - ((sn * dy) >> 16), w);
          const int64_t vv = wrapLiterally(g.centreY + ((sn * dx) >> 16) + ((cs * dy) >> 16), h);
          sample = src + (vv * w + u) * srcBpp;
        }
        uint8_t* res = results[e] + (y * w + x) * bpp;
        if (bpp == 3) {
          // At 3 bytes, pixels outside the band are copied straight from the source with no blend.
          for (int k = 0; k < 3; ++k) res[k] = inside ? blend(res[k], sample[k]) : sample[k];
          continue;
        }
        for (int k = 0; k < 3; ++k) res[k] = blend(res[k], sample[k]);
        const uint8_t inputAlpha = eyes.input[e][(y * w + x) * 4 + 3];
        // At 4 bytes, alpha mode 1 blends alpha like colour. Mode 2 copies the input alpha in the
        // dot pass and for eye 2, and blends it otherwise. Any other mode makes alpha opaque.
        if (s.alphaMode == 1) {
          res[3] = blend(res[3], sample[3]);
        } else if (s.alphaMode == 2) {
          const bool copied = pass == LumaPass::Dot || e == 1;
          res[3] = copied ? inputAlpha : blend(res[3], sample[3]);
        } else {
          res[3] = 255;
        }
      }
    }
  }
}

void shadePass(PainterlyState& st, ParameterValues v, const shell::Eyes& eyes, int32_t noiseOffset) {
  const int64_t n = int64_t{st.width} * st.height;
  const int32_t bpp = st.bytesPerPixel;
  const ModeRecord& mode = *st.currentMode;
  const auto noiseAlphaMode = static_cast<int32_t>(2.0f * v[param::kNoiseAMode]);
  const auto noiseLevel = static_cast<int32_t>(128.0f * v[param::kNoiseLevel]);
  const uint8_t* densities[2] = {st.densityMapEye1.get(), st.densityMapEye2.get()};
  const uint8_t* results[2] = {st.resultEye1.get(), st.resultEye2.get()};
  for (int64_t i = 0; i < n; ++i) {
    for (int e = 0; e < 2; ++e) {
      int32_t m = densities[e][i];
      // The grain adds a noise byte scaled by level/256, centred by subtracting half the level.
      // For example, "Noise Level" 0.6 gives level 76.
      if (noiseLevel >= 1) m += ((st.noiseBuffer[std::size_t(noiseOffset + i)] * noiseLevel) >> 8) - (noiseLevel >> 1);
      // The two thresholds are tested in order, so the second one sees any value the first one
      // substituted.
      if (m < mode.densityThreshold1) m = mode.densitySubstitute1;
      if (m < mode.densityThreshold2) m = mode.densitySubstitute2;
      // 255 and 254 pass through unchanged, and anything above 254 saturates to 255, so the output
      // is at most (255 * res) >> 8.
      if (m < 1) {
        m = 0;
      } else if (m > 254) {
        m = 255;
      }
      uint8_t* out = eyes.output[e] + i * bpp;
      const uint8_t* res = results[e] + i * bpp;
      for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>((m * res[k]) >> 8);
      if (bpp == 4) {
        out[3] = noiseAlphaMode == 2   ? eyes.input[e][i * 4 + 3]
                 : noiseAlphaMode == 1 ? static_cast<uint8_t>((m * res[3]) >> 8)
                                       : uint8_t{255};
      }
    }
  }
}

}  // namespace

void stampDot(const Projection& q, int64_t x, const uint8_t colour[3], const uint8_t* brushTexels, int32_t width,
              int32_t height, uint8_t* canvas, uint8_t* density) {
  const int64_t r = q.half, y = q.row;
  // The dot covers [x - r, x + r) by [y - r, y + r) with r = size >> 1, so an odd size 11 covers
  // 10 pixels. A square entirely outside the frame is dropped.
  if (x + r <= 0 || x - r >= width || y + r <= 0 || y - r >= height) return;
  const int64_t left = x - r, top = y - r;
  for (int64_t py = std::max<int64_t>(0, top); py < std::min<int64_t>(height, y + r); ++py) {
    for (int64_t px = std::max<int64_t>(0, left); px < std::min<int64_t>(width, x + r); ++px) {
      // The texel is roughly offset * 256 / size. At size 10 (step 1677721), offsets 0, 1, 2 read
      // 0, 25, 51. At size 20 placed at column 2, left is -8, so pixel 0 reads 8 * 838860 >> 16 =
      // 102.
      const int32_t b = brushTexels[(((py - top) * q.step) >> 16) * 256 + (((px - left) * q.step) >> 16)];
      if (b == 0) continue;
      uint8_t* c = canvas + (py * width + px) * 4;
      // Only bytes 0 to 2 change, so canvas alpha is untouched. Texel 255 taking 0 toward 255
      // gives 254.
      for (int j = 0; j < 3; ++j) c[j] = static_cast<uint8_t>(c[j] + ((b * (colour[j] - c[j])) >> 8));
      uint8_t& m = density[py * width + px];
      // Weight 65536 with texel 255 adds 255; weight 25936 adds 100. The sum is capped at 255.
      m = static_cast<uint8_t>(std::min(255, m + ((b * q.weight) >> 16)));
    }
  }
}

void runEffectPlain(PainterlyState& st, ParameterValues v, const shell::Eyes& eyes, RandomDraw draw) {
  selectMode(st, v[param::kMode]);
  const ModeRecord& mode = *st.currentMode;
  const FrameQuantities q = frameQuantities(st.width, st.height, v, mode);
  st.cloud.particleCount = q.particleCount;
  if (!st.cloud.particlesSeeded) {
    seedParticleCloud(st.cloud, q.extent, draw);
  } else {
    advanceParticleCloud(st.cloud, {q.extent.cloudHalf, q.frameScale, q.particleSpeed, mode.attractorCount});
  }
  prepareCanvases(st, v, eyes);
  paintParticles(st, q);
  const uint8_t* canvases[2] = {st.canvasEye1.get(), st.canvasEye2.get()};
  lumaPass(st, LumaPass::Dot, v, canvases, 4, eyes);
  // This is the only draw this function makes itself, taken after the cloud has been seeded or
  // advanced. Moving it would change the sequence of numbers used.
  const int32_t noiseOffset = draw() % 10000;
  shadePass(st, v, eyes, noiseOffset);
  lumaPass(st, LumaPass::Input, v, eyes.input, st.bytesPerPixel, eyes);
  const int32_t w = st.width, h = st.height, bpp = st.bytesPerPixel;
  // The mix goes into images of its own, then to the output eyes.
  const std::size_t bytes = std::size_t(int64_t{w} * h * bpp);
  std::vector<uint8_t> mixes[2] = {std::vector<uint8_t>(bytes), std::vector<uint8_t>(bytes)};
  const uint8_t* results[2] = {st.resultEye1.get(), st.resultEye2.get()};
  for (int e = 0; e < 2; ++e) shell::doMix(mixes[e].data(), results[e], eyes.output[e], w, h, bpp, q.feedbackAmount);
  for (int e = 0; e < 2; ++e) std::memcpy(eyes.output[e], mixes[e].data(), bytes);
}

}  // namespace painterly::reference
