#include "effects/morph/state.h"

#include <cstring>

#include "effects/morph/render.h"
#include "platform/buffer.h"
#include "platform/parallel.h"

namespace morph {

void buildMap(const MapBuilders& builders, bool quarter, MapEntry* map, int mapNumber, const MapInputs& inputs,
              unsigned fields) {
  const MapRowsBuilder build = quarter ? builders.buildRows4K : builders.buildRows;
  const int32_t columns = quarter ? inputs.width / 4 : inputs.width;
  const int32_t rows = quarter ? inputs.height / 4 : inputs.height;
  if (columns <= 0 || rows <= 0) return;
  // Square roots and arc tangents: an entry costs what a memcpy of a few
  // hundred bytes does. A whole map at full resolution is built a row and its
  // mirror row at a time, which share their distances.
  if (!quarter && fields == kAllFields) {
    platform::parallelFor(0, rows / 2 + 1, int64_t{columns} * 512,
                          [&](int64_t i) { builders.buildMirrored(map, mapNumber, inputs, i); });
    return;
  }
  platform::parallelFor(0, rows, int64_t{columns} * 256,
                        [&](int64_t i) { build(map, mapNumber, inputs, fields, i, i + 1); });
}

void buildCurrentAndTarget(const MapBuilders& builders, bool quarter, MapEntry* current, MapEntry* targetMap,
                           int target, const MapInputs& inputs) {
  if (quarter) {
    buildMap(builders, true, current, kCurrentMap, inputs, kAllFields);
    buildMap(builders, true, targetMap, target, inputs, kAllFields);
    return;
  }
  // Both maps take the same distances and arc tangents from each place.
  const int32_t rows = inputs.height;
  if (inputs.width <= 0 || rows <= 0) return;
  platform::parallelFor(0, rows / 2 + 1, int64_t{inputs.width} * 1024, [&](int64_t i) {
    builders.buildMirroredWithCurrent(current, targetMap, target, inputs, i);
  });
}

unsigned MorphState::pendingTargetFields(int target) const {
  const Request& wanted = targetWanted[target - 1];
  const Request& built = targetBuilt[target - 1];
  if (!wanted.valid) return 0u;
  if (!built.valid) return kAllFields;
  return (built.inputs.ctrXRightEye != wanted.inputs.ctrXRightEye ? kEye1Fields : 0u) |
         (built.inputs.ctrXLeftEye != wanted.inputs.ctrXLeftEye ? kEye2Fields : 0u);
}

int makeTwisterMap(MorphState& state, const MapInputs& inputs, int32_t n) {
  for (int target = 1; target <= kTargetCount; ++target) {
    if (n == 0 || n == target) state.targetWanted[target - 1] = {true, inputs};
  }
  if (n == 0) {
    state.phaseX = state.phaseY = state.scrollX = state.scrollY = 0.0;
    state.currentPending = true;
    state.currentInputs = inputs;
    state.viewKey.valid = false;
  }
  return 0;
}

void readMap(const MorphState& state, int mapNumber, MapEntry* out) {
  const std::size_t bytes = static_cast<std::size_t>(entryCount(state.grid)) * sizeof(MapEntry);
  const bool quarter = state.grid.quarter;
  if (mapNumber == kCurrentMap) {
    if (state.currentPending) {
      buildMap(*state.builders, quarter, out, kCurrentMap, state.currentInputs, kAllFields);
    } else if (bytes != 0) {
      std::memcpy(out, state.currentMap.get(), bytes);
    }
    return;
  }
  if (bytes != 0) std::memcpy(out, state.targetMaps[mapNumber - 1].get(), bytes);
  const unsigned fields = state.pendingTargetFields(mapNumber);
  if (fields != 0) buildMap(*state.builders, quarter, out, mapNumber, state.targetWanted[mapNumber - 1].inputs, fields);
}

int setupBeforeSlots(shell::PlugObj& obj) {
  auto* state = platform::create<MorphState>();
  if (state == nullptr) return -1;
  obj.effect = state;
  const int64_t bytes =
      platform::byteCount(obj.frameWidth, obj.frameHeight, shell::bytesPerPixelForBitDepth(obj.bitDepth));
  state->workEye1 = platform::allocatePages<uint8_t>(bytes);
  state->workEye2 = platform::allocatePages<uint8_t>(bytes);
  return state->workEye1 && state->workEye2 ? 0 : -1;
}

int setupAfterReady(shell::PlugObj& obj, const MapBuilders& builders) {
  MorphState* state = &stateOf(obj);
  state->grid = mapGrid(obj.frameWidth, obj.frameHeight);
  state->builders = &builders;
  const MapGrid& grid = state->grid;
  if (!positionsFit(grid)) return -1;

  // The quarter grid needs W' x H' entries, not a full frame's worth. Pages
  // that no frame writes (a target never selected) are never touched.
  const int64_t entries = entryCount(grid);
  state->currentMap = platform::allocatePages<MapEntry>(entries);
  if (!state->currentMap) return -1;
  for (auto& target : state->targetMaps) {
    target = platform::allocatePages<MapEntry>(entries);
    if (!target) return -1;
  }
  if (grid.quarter) {
    state->wideView = platform::allocatePages<WideViewEntry>(entries);
  } else {
    state->view = platform::allocatePages<ViewEntry>(entries);
  }
  if (!state->view && !state->wideView) return -1;
  if (shell::bytesPerPixelForBitDepth(obj.bitDepth) == 4) {
    state->alphaFactors = platform::allocatePages<uint8_t>(platform::byteCount(2, entries));
    if (!state->alphaFactors) return -1;
  }
  state->columnLookup = platform::allocateZeroed<int32_t>(platform::byteCount(4, grid.columns));
  state->rowLookup = platform::allocateZeroed<int32_t>(platform::byteCount(4, grid.rows));
  if (!state->columnLookup || !state->rowLookup) return -1;

  makeTwisterMap(*state, mapInputs(obj), 0);
  // The first frame reads the current map and the selected target; a frame
  // that finds the centres or "Twister Map" moved since builds what it then
  // reads, as every later one does.
  const int target = selectTarget(obj.param(param::kTwisterMap));
  const MorphState::Request& wanted = state->targetWanted[target - 1];
  buildCurrentAndTarget(builders, grid.quarter, state->currentMap.get(), state->map(target), target,
                        state->currentInputs);
  state->currentPending = false;
  state->targetBuilt[target - 1] = wanted;
  state->selectedTarget = 0;
  state->morphProgress = 0.0f;
  return 0;
}

}  // namespace morph
