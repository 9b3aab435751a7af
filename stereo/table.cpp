/*
 * Builds and clears the instance's layout-conversion table, stored row by row in fMultiConvRay
 * with fMultiConvRayReady marking it filled.
 */
#include "stereo/table.h"

#include <new>

#include "stereo/conversions.h"

namespace stereo {

int buildConversionTable(shell::PlugObj& obj) {
  // The array is allocated once and is kept by a reset, so a later build refills it.
  if (obj.fMultiConvRayReady) return 0;
  if (obj.fMultiConvRay == nullptr) {
    obj.fMultiConvRay = new (std::nothrow) ConversionEntry[kConversionCells]{};
    // On a failed allocation, ready stays false.
    if (obj.fMultiConvRay == nullptr) return -1;
  }
  for (int r = 0; r < kConversionRows; ++r) {
    for (int c = 0; c < kConversionColumns; ++c) {
      // For example, row 1 and column 2 land at cell kConversionColumns + 2.
      obj.fMultiConvRay[r * kConversionColumns + c] = {inputLayouts[r], outputLayouts[c],
                                                       conversionFor(inputLayouts[r], outputLayouts[c])};
    }
  }
  obj.fMultiConvRayReady = true;
  return 0;
}

void resetConversionTable(shell::PlugObj& obj) {
  if (!obj.fMultiConvRayReady) return;
  for (int i = 0; i < kConversionCells; ++i) {
    obj.fMultiConvRay[i] = {Undefined, Undefined, frameMultiConversion_3D_FramesToFrames()};
  }
  obj.fMultiConvRayReady = false;
}

}  // namespace stereo
