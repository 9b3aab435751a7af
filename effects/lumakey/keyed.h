#pragma once
// The luma key's frame values and its keyed zoom: each interior pixel whose
// brightness lies within the key's band is replaced by a pixel of the same
// eye fetched from a zoomed, turned and sideways shifted position; the
// others are kept as they are.

#include <cstdint>
#include <span>

#include "effects/painterly/key_zoom.h"
#include "platform/integer.h"
#include "platform/sine_table.h"
#include "stereo/pixel.h"

namespace lumakey {

namespace param {
inline constexpr uint32_t kSourceValue = 0;
inline constexpr uint32_t kSourceRange = 1;
inline constexpr uint32_t kMaxZoom = 2;
inline constexpr uint32_t kRotation = 3;
inline constexpr uint32_t kDisplacement = 4;
inline constexpr uint32_t kDepthZoom = 5;
inline constexpr uint32_t kCtrXLeftEye = 8;
inline constexpr uint32_t kCtrXRightEye = 9;
inline constexpr uint32_t kCount = 12;
}  // namespace param

// The clamped values of one frame.
using ParameterValues = std::span<const float, param::kCount>;

// What a frame takes from the parameters, each integer a truncation of a
// single-precision product.
struct KeySettings {
  int32_t key;              // K = 255 v, 0 .. 255
  painterly::KeyZoom band;  // from "Source Range" and "Max Zoom"
  int32_t rotationIndex;    // 98304 v modulo 65536: one and a half turns
  int32_t amount;           // the mix weight, 255 v
  int32_t depth;            // D = (v - 0.5) 255, -127 .. 127
};

KeySettings keySettings(ParameterValues v);

// Where the eyes zoom about: the row centre and each eye's column centre,
// with the depth base (h - cx) D that shifts its keyed pixels sideways.
struct KeyGeometry {
  int32_t width;
  int32_t height;
  int32_t half;     // h = W / 2
  int32_t centreY;  // cy = H / 2
  int32_t centreX[2];
  int64_t depthBase[2];
};

KeyGeometry keyGeometry(int32_t width, int32_t height, float ctrXLeftEye, float ctrXRightEye, int32_t depth);

// The system's luma on halved bytes, 0 .. 125.
constexpr int32_t halvedLuma(int32_t b0, int32_t b1, int32_t b2) { return stereo::lumaOf(b0 >> 1, b1 >> 1, b2 >> 1); }

// What one eye's keyed zoom takes from the frame: its images, its centre,
// and the zoom and depth shift of every luma distance d from 0 to R.
struct KeyedEye {
  const uint8_t* source;
  uint8_t* zoom;
  int64_t centreX;
  int64_t zoomAt[256];
  int64_t shiftAt[256];
};

// Eye `eye` (0 or 1): s = (P z) >> 14 with its depth base P.
KeyedEye keyedEye(const uint8_t* source, uint8_t* zoom, const KeySettings& s, const KeyGeometry& g, int eye);

// Row y (1 to H - 2) of both eyes' zoom images, W x H pixels of 3 or 4 bytes
// (other sizes write nothing), each from its own source (the two may be one
// buffer): columns 1 to W - 2, the outermost ones not written. Products are
// 64-bit: the same values below about 15 000 pixels a side, the same
// geometry above.
void keyedZoomRotate(const KeyedEye (&eyes)[2], int32_t bytesPerPixel, const KeySettings& s, const KeyGeometry& g,
                     platform::SinCosEntry rotation, int64_t y);

using platform::wrapInto;

}  // namespace lumakey
