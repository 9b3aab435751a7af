#pragma once
// The effect's state in a morph or wormhole instance, its set-up and teardown.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "effects/morph/identity.h"
#include "effects/morph/map.h"
#include "shell/instance.h"

namespace morph {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

// Zero-filled; an empty buffer for a count of 0. Null only when the memory
// could not be had.
template <class T>
Buffer<T> allocateZeroed(int64_t count) {
  if (count < 0) return nullptr;
  const std::size_t n = count == 0 ? 1 : static_cast<std::size_t>(count);
  return Buffer<T>(static_cast<T*>(std::calloc(n, sizeof(T))));
}

// Fills `fields` of map `mapNumber` (0 current, 1 to 4 targets) on the grid of
// the inputs' frame size.
using MapFieldBuilder = void (*)(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields);

// A deliverable's map formulas; the render is the same for all.
struct MapBuilders {
  MapFieldBuilder full;     // frames up to 4096 on both sides
  MapFieldBuilder quarter;  // larger frames, on the quarter grid
};

inline constexpr int kWrapTableCount = 32;

struct MorphState {
  Buffer<uint8_t> workEye1;
  Buffer<uint8_t> workEye2;
  Buffer<MapEntry> currentMap;
  Buffer<MapEntry> targetMaps[kTargetCount];
  double phaseX = 0.0;
  double phaseY = 0.0;
  double scrollX = 0.0;
  double scrollY = 0.0;
  // Table i of each kind follows table i - 1: 4W' (4H') entries each,
  // entry k = floor(k (i + 1) / 4) mod W' (H').
  Buffer<int32_t> columnWrapTables;
  Buffer<int32_t> rowWrapTables;
  int32_t selectedTarget = 0;  // 0 until the first frame
  float morphProgress = 0.0f;

  // One frame's lookups, 4W' and 4H' cells.
  Buffer<int32_t> columnLookup;
  Buffer<int32_t> rowLookup;

  const MapBuilders* builders = nullptr;
  MapGrid grid{};
  // The centre values each target was last built with, so that a frame
  // rebuilds only what they changed.
  struct BuiltWith {
    bool valid;
    float ctrXLeftEye;
    float ctrXRightEye;
  } targetBuiltWith[kTargetCount]{};

  MapEntry* map(int mapNumber) {
    return mapNumber == kCurrentMap ? currentMap.get() : targetMaps[mapNumber - 1].get();
  }
  const int32_t* columnWrapTable(int index) const {
    return columnWrapTables.get() + int64_t{index} * 4 * grid.columns;
  }
  const int32_t* rowWrapTable(int index) const { return rowWrapTables.get() + int64_t{index} * 4 * grid.rows; }
  MapFieldBuilder builder() const { return grid.quarter ? builders->quarter : builders->full; }
};

inline MorphState* stateOf(shell::PlugObj& obj) { return static_cast<MorphState*>(obj.effect); }

inline MapInputs mapInputs(const shell::PlugObj& obj) {
  return {obj.frameWidth, obj.frameHeight, obj.param(kCtrXLeftEye), obj.param(kCtrXRightEye)};
}

// The order of one builder call: n = 0 builds the four targets, zeroes the
// accumulators, then builds the current map; n = 1 to 4 rebuilds that target;
// any other n changes nothing. Answers 0.
int runTwisterCall(MorphState& state, const MapInputs& inputs, int32_t n, MapFieldBuilder build);

// Effect halves of instance creation and teardown. Both set-up steps answer
// 0, or -1 when memory could not be had (teardown then releases what exists).
int setupBeforeSlots(shell::PlugObj& obj);
int setupAfterReady(shell::PlugObj& obj, const MapBuilders& builders);
void teardown(shell::PlugObj& obj);

}  // namespace morph
