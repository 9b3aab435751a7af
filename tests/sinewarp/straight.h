#pragma once
// The sine-wave frame step by step, each step over the whole frame: both warp
// maps, remapWithFeed into work images, the feedback composite and the mix.
// Plain and slow on purpose: the plug-ins' fused pass is held against it.

#include <cstdint>

#include "effects/sinewarp/frame.h"

namespace sinewarp {

// Source position of one output pixel, in eye-image pixels.
struct WarpPoint {
  float x;
  float y;
};

// Both eyes' warp maps for this frame, W x H points each, row after row.
void buildWarpMaps(const WaveSettings& s, const SinCosEntry* table, WarpPoint* mapEye1, WarpPoint* mapEye2);

struct RemapEye {
  const uint8_t* source;    // this frame's input eye, read at the warped position
  const uint8_t* previous;  // the feedback image, read at the output position
  uint8_t* destination;     // the work image
  const WarpPoint* map;
};

// Resamples each eye through its map and feeds it into its previous image,
// channel by channel. Byte 3 of 4-byte pixels: copied from the source
// (alphaMode 0), fed (1) or 255 (anything else). Pixel sizes other than 3 or
// 4 write nothing.
void remapWithFeed(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t alphaMode, Feeds feeds,
                   const RemapEye& eye1, const RemapEye& eye2);

// One frame on the instance's feedback images and wave phase, with warp maps
// and work images of its own; the same bytes and phase as runEffect.
void runEffectStraight(SineWarpState& state, ParameterValues values, int32_t bytesPerPixel,
                       const shell::Eyes& eyes);

}  // namespace sinewarp
