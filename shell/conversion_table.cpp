/*
 * Fills and clears the instance's conversion table. fMultiConvRayReady says whether the cells hold
 * real conversions, and the memory, once created, is kept and reused by later builds.
 */
#include "shell/conversion_table.h"

#include "platform/buffer.h"

#include "stereo/conversions.h"

namespace shell {

using stereo::inputLayouts;
using stereo::kConversionColumns;
using stereo::kConversionRows;
using stereo::outputLayouts;

int buildConversionTable(PlugObj& obj) {
  if (obj.fMultiConvRayReady) return 0;
  if (obj.fMultiConvRay == nullptr) {
    obj.fMultiConvRay = platform::createArray<stereo::ConversionEntry>(kConversionCells);
    // Nothing is set on failure, so a later call tries the allocation again.
    if (obj.fMultiConvRay == nullptr) return -1;
  }
  // Row r, column c sits at r * kConversionColumns + c, the same index conversionCell reads.
  for (int r = 0; r < kConversionRows; ++r) {
    for (int c = 0; c < kConversionColumns; ++c) {
      obj.fMultiConvRay[r * kConversionColumns + c] = {inputLayouts[r], outputLayouts[c],
                                                       stereo::conversionFor(inputLayouts[r], outputLayouts[c])};
    }
  }
  obj.fMultiConvRayReady = true;
  return 0;
}

void resetConversionTable(PlugObj& obj) {
  if (!obj.fMultiConvRayReady) return;
  for (int i = 0; i < kConversionCells; ++i) {
    obj.fMultiConvRay[i] = {stereo::Undefined, stereo::Undefined, stereo::frameMultiConversion_3D_FramesToFrames()};
  }
  obj.fMultiConvRayReady = false;
}

}  // namespace shell
