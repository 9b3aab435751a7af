#pragma once
// The effect's state in a morph or wormhole instance, its set-up and teardown.

#include <cstdint>

#include "effects/morph/identity.h"
#include "effects/morph/map.h"
#include "platform/buffer.h"
#include "shell/instance.h"

namespace morph {

struct MorphState;

// Fills `fields` of map `mapNumber` (0 current, 1 to 4 targets) on the grid of
// the inputs' frame size.
using MapFieldBuilder = void (*)(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields);
// One entry of map `mapNumber`, as the field builder computes it.
using MapEntryFunction = MapEntry (*)(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column);
// makeTwisterMap or makeTwisterMap4K of a deliverable.
using TwisterMapCall = int (*)(MorphState& state, const MapInputs& inputs, int32_t n);

// A deliverable's maps; the state and the render are the same for all. The
// set-up picks one of the two builder calls by the mode; the field builders
// and the entry functions are what those calls run, on the full frame and
// on the quarter grid.
struct MapBuilders {
  TwisterMapCall makeTwisterMap;    // frames up to 4096 on both sides
  TwisterMapCall makeTwisterMap4K;  // larger frames, on the quarter grid
  MapFieldBuilder buildFields;
  MapFieldBuilder buildFields4K;
  MapEntryFunction entry;
  MapEntryFunction entry4K;
};

inline constexpr int kWrapTableCount = 32;

struct MorphState {
  platform::Buffer<uint8_t> workEye1;
  platform::Buffer<uint8_t> workEye2;
  platform::Buffer<MapEntry> currentMap;
  platform::Buffer<MapEntry> targetMaps[kTargetCount];
  double phaseX = 0.0;
  double phaseY = 0.0;
  double scrollX = 0.0;
  double scrollY = 0.0;
  // Table i of each kind follows table i - 1: 4W' (4H') entries each,
  // entry k = floor(k (i + 1) / 4) mod W' (H').
  platform::Buffer<int32_t> columnWrapTables;
  platform::Buffer<int32_t> rowWrapTables;
  int32_t selectedTarget = 0;  // 0 until the first frame
  float morphProgress = 0.0f;

  // One frame's lookups, 4W' and 4H' cells.
  platform::Buffer<int32_t> columnLookup;
  platform::Buffer<int32_t> rowLookup;

  MapGrid grid{};
  // The deliverable's makeTwisterMap, or makeTwisterMap4K on the quarter grid.
  TwisterMapCall makeTwisterMap = nullptr;
  // The centre values each target was last built with, so that a call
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
};

inline MorphState* stateOf(shell::PlugObj& obj) { return static_cast<MorphState*>(obj.effect); }

inline MapInputs mapInputs(const shell::PlugObj& obj) {
  return {obj.frameWidth, obj.frameHeight, obj.param(kCtrXLeftEye), obj.param(kCtrXRightEye)};
}

// The order of one builder call: n = 0 builds the four targets, zeroes the
// accumulators, then builds the current map; n = 1 to 4 rebuilds that target;
// any other n changes nothing. Answers 0. A target is a pure function of the
// frame size and the two centres, and only these calls write it: a rebuild
// writes only the eye fields whose centre changed since its last build.
int runTwisterCall(MorphState& state, const MapInputs& inputs, int32_t n, MapFieldBuilder build);

// Effect halves of instance creation and teardown. Both set-up steps answer
// 0, or -1 when memory could not be had (teardown then releases what exists).
int setupBeforeSlots(shell::PlugObj& obj);
int setupAfterReady(shell::PlugObj& obj, const MapBuilders& builders);
void teardown(shell::PlugObj& obj);

}  // namespace morph
