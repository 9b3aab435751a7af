#pragma once
// The luma-keyed resampling passes. Each blends a source image of each eye
// into that eye's result image; where the source pixel's luma lies in a key
// band, toward a zoomed, rotated, horizontally shifted sample of the source
// (coordinates wrap around the frame), elsewhere toward the source pixel
// itself. The dot pass reads the canvases, the input pass the input eyes.

#include <cstdint>

#include "effects/painterly/key_zoom.h"
#include "effects/painterly/params.h"
#include "platform/integer.h"
#include "platform/sine_table.h"

namespace painterly {

enum class LumaPass { Dot, Input };

struct LumaKeySettings {
  int32_t keyValue;       // trunc(255 v)
  KeyZoom band;           // from the range and zoom rows
  int32_t alphaMode;      // 0, 1, or 2 only at 1.0
  int32_t displace;       // blend weight in 1/1024
  int32_t rotationIndex;  // trunc(98304 v) mod 65536: one and a half turns
};

// From a pass's six rows, the first at `first` (param::kDotSrcZoom or
// param::kInSrcZoom).
LumaKeySettings lumaKeySettings(ParameterValues values, uint32_t first);

// What both passes share in a frame.
struct LumaGeometry {
  int32_t width;
  int32_t height;
  int32_t centreX;   // width >> 1
  int32_t centreY;   // height >> 1
  int32_t shift[2];  // per eye: trunc(("CtrX" - 0.5) x 19.2 x width / 1920)
};

LumaGeometry lumaGeometry(int32_t width, int32_t height, float ctrXLeftEye, float ctrXRightEye);

using platform::wrapInto;

struct SamplePoint {
  int64_t u;
  int64_t v;
};

// Where an inside pixel (x, y) of eye `eye` samples with zoom weight z: its
// offset from (centre + shift, centre), scaled by z / 256, rotated by the
// table entry about the frame's centre and wrapped. The products are 64-bit,
// which changes nothing below 16000 pixels a side and keeps wider frames
// exact.
constexpr SamplePoint samplePoint(const LumaGeometry& g, platform::SinCosEntry rotation, int64_t z, int64_t x,
                                  int64_t y, int eye) {
  const int64_t dy = (z * (y - g.centreY)) >> 8;
  const int64_t dx = (z * (x - g.shift[eye] - g.centreX)) >> 8;
  const int64_t s = rotation.sinValue, c = rotation.cosValue;
  const int64_t u = g.centreX + ((c * dx) >> 16) - ((s * dy) >> 16);
  const int64_t v = g.centreY + ((s * dx) >> 16) + ((c * dy) >> 16);
  return {wrapInto(u, g.width), wrapInto(v, g.height)};
}

// old + floor(displace x (sample - old) / 1024), in the non-negative form.
constexpr uint8_t displaceByte(uint32_t old, uint32_t sample, uint32_t displace) {
  return static_cast<uint8_t>((old * (1024u - displace) + sample * displace) >> 10);
}

// The images of one pass. Sources have sourceBpp-byte pixels (4 for the
// canvases), results and inputs the frame's.
struct LumaImages {
  const uint8_t* source[2];
  int32_t sourceBpp;
  uint8_t* result[2];
  const uint8_t* input[2];  // the alpha of alpha mode 2
};

// Row y of both eyes, for a frame of 3- or 4-byte pixels (others: nothing).
// Keying is per eye in 3-byte frames, in the dot pass's alpha modes 0 and 2
// and the input pass's mode 0; otherwise eye 1's source pixel keys both eyes.
void lumaKeyRow(LumaPass pass, const LumaKeySettings& s, const LumaGeometry& g, platform::SinCosEntry rotation,
                int32_t bytesPerPixel, const LumaImages& images, int64_t y);

}  // namespace painterly
