#pragma once
// The effect's state in a morph or wormhole instance, and its set-up.

#include <cstdint>

#include "effects/morph/identity.h"
#include "effects/morph/map.h"
#include "platform/buffer.h"
#include "platform/pages.h"
#include "shell/frame.h"
#include "shell/instance.h"

namespace morph {

// Fills `fields` of rows [first, last) of map `mapNumber` (0 current, 1 to 4
// targets) on the grid of the inputs' frame size; `map` is the map's entry 0.
// Rows outside the grid and other map numbers are left alone.
using MapRowsBuilder = void (*)(MapEntry* map, int mapNumber, const MapInputs& inputs, unsigned fields,
                                int64_t first, int64_t last);
// Every field of full-resolution grid row `row` of map `mapNumber` and of its
// mirror row, H - row, when that is another row of the grid.
using MirroredRowsBuilder = void (*)(MapEntry* map, int mapNumber, const MapInputs& inputs, int64_t row);
// The same for the current map and target `target` at once (1 to 4).
using MirroredPairBuilder = void (*)(MapEntry* current, MapEntry* targetMap, int target, const MapInputs& inputs,
                                     int64_t row);
// One entry of map `mapNumber`, as the row builder computes it.
using MapEntryFunction = MapEntry (*)(int mapNumber, const MapInputs& inputs, int32_t row, int32_t column);

// A deliverable's maps; the state and the render are the same for all: its
// formulas on the full frame and on the quarter grid.
struct MapBuilders {
  MapRowsBuilder buildRows;    // frames up to 4096 on both sides
  MapRowsBuilder buildRows4K;  // larger frames, on the quarter grid
  MirroredRowsBuilder buildMirrored;
  MirroredPairBuilder buildMirroredWithCurrent;
  MapEntryFunction entry;
  MapEntryFunction entry4K;
};

// `fields` of the whole of map `mapNumber`, its rows spread over the team.
void buildMap(const MapBuilders& builders, bool quarter, MapEntry* map, int mapNumber, const MapInputs& inputs,
              unsigned fields);

// The whole current map and the whole of target `target`, both from
// `inputs`.
void buildCurrentAndTarget(const MapBuilders& builders, bool quarter, MapEntry* current, MapEntry* targetMap,
                           int target, const MapInputs& inputs);

// What the remap reads of a current-map entry in a frame: the three lookup
// cells and each eye's shading factor for this frame's "Shade Amount", in the
// order the output pixels draw them. Cells fit 16 bits at full resolution
// (below 4W <= 16384); the quarter grid, a sixteenth of the entries, keeps
// them whole.
struct ViewEntry {
  uint16_t column1;
  uint16_t column2;
  uint16_t row;
  uint8_t factor1;
  uint8_t factor2;
};
static_assert(sizeof(ViewEntry) == 8);

struct WideViewEntry {
  int32_t column1;
  int32_t column2;
  int32_t row;
  uint8_t factor1;
  uint8_t factor2;
};
static_assert(sizeof(WideViewEntry) == 16);

// The frame-sized buffers are on huge pages where the kernel has them: the
// first frame to write one faults it in a few 2 MiB pages at a time.
struct MorphState {
  platform::PageBuffer<uint8_t> workEye1;
  platform::PageBuffer<uint8_t> workEye2;
  // The five maps have room for the grid's entries from creation on; what
  // they hold is written when a frame first reads it (see below), or for
  // the first frame's, at creation.
  platform::PageBuffer<MapEntry> currentMap;
  platform::PageBuffer<MapEntry> targetMaps[kTargetCount];
  double phaseX = 0.0;
  double phaseY = 0.0;
  double scrollX = 0.0;
  double scrollY = 0.0;
  int32_t selectedTarget = 0;  // 0 until the first frame
  float morphProgress = 0.0f;

  // One frame's lookups, 4W' and 4H' cells.
  platform::Buffer<int32_t> columnLookup;
  platform::Buffer<int32_t> rowLookup;

  MapGrid grid{};
  const MapBuilders* builders = nullptr;

  // Maps are values of the builder calls, written when first read (those of
  // the first frame at creation). A target
  // is a pure function of the frame size and the two centres: `wanted` holds
  // the centres of the last call for it, `built` those its entries hold (the
  // row depends on neither, so it is built once, with the first build of the
  // eyes). The current map, until a frame first reads it, is the build of
  // `currentInputs`.
  struct Request {
    bool valid;
    MapInputs inputs;
  };
  Request targetWanted[kTargetCount]{};
  Request targetBuilt[kTargetCount]{};
  bool currentPending = false;
  MapInputs currentInputs{};

  // The remap's view of the current map, in output order (full resolution
  // `view`, quarter grid `wideView`), and for 4-byte pixels each eye's alpha
  // factor; valid while the current map and the shading strengths it was
  // made with stay the same.
  platform::PageBuffer<ViewEntry> view;
  platform::PageBuffer<WideViewEntry> wideView;
  platform::PageBuffer<uint8_t> alphaFactors;  // two per entry
  struct ViewKey {
    bool valid;
    int32_t colour;
    int32_t alpha;
  } viewKey{};

  MapEntry* map(int mapNumber) {
    return mapNumber == kCurrentMap ? currentMap.get() : targetMaps[mapNumber - 1].get();
  }
  MapRowsBuilder rowsBuilder() const { return grid.quarter ? builders->buildRows4K : builders->buildRows; }
  // The fields of target n (1 to 4) that differ from what its last call asked for.
  unsigned pendingTargetFields(int target) const;
};

// The state behind an instance or a frame.
inline MorphState& stateOf(auto& owner) { return shell::effectState<MorphState>(owner); }

inline MapInputs mapInputs(const shell::PlugObj& obj) {
  return {obj.frameWidth, obj.frameHeight, obj.param(param::kCtrXLeftEye), obj.param(param::kCtrXRightEye)};
}

// The order of one builder call (makeTwisterMap, or makeTwisterMap4K on the
// quarter grid): n = 0 asks for the four targets, zeroes the accumulators,
// then asks for the current map; n = 1 to 4 asks for that target; any other n
// changes nothing. Answers 0. What a call asks for is what the map then reads
// as (readMap); its entries are computed when a frame first needs them.
int makeTwisterMap(MorphState& state, const MapInputs& inputs, int32_t n);

// The map as the calls so far define it, into `out` (entryCount(grid)
// entries), without changing the state. For tests.
void readMap(const MorphState& state, int mapNumber, MapEntry* out);

// Effect halves of instance creation. Both set-up steps answer 0, or -1 when
// memory could not be had (teardown then releases what exists).
// Everything a frame uses is allocated here; frames only fill it. The maps
// the first frame reads, the current one and the target the "Twister Map" of
// creation selects, are built here too, on the team: the first frame costs
// what later ones do.
int setupBeforeSlots(shell::PlugObj& obj);
int setupAfterReady(shell::PlugObj& obj, const MapBuilders& builders);

}  // namespace morph
