#include "effects/morph/state.h"

#include <new>

#include "platform/parallel.h"

namespace morph {
namespace {

void fillWrapTables(int32_t* tables, int32_t period) {
  const int64_t cells = int64_t{4} * period;
  platform::parallelFor(0, kWrapTableCount, cells * int64_t{sizeof(int32_t)}, [&](int64_t i) {
    int32_t* table = tables + i * cells;
    for (int64_t k = 0; k < cells; ++k) table[k] = static_cast<int32_t>(k * (i + 1) / 4 % period);
  });
}

}  // namespace

int runTwisterCall(MorphState& state, const MapInputs& inputs, int32_t n, MapFieldBuilder build) {
  for (int target = 1; target <= kTargetCount; ++target) {
    if (n != 0 && n != target) continue;
    MorphState::BuiltWith& built = state.targetBuiltWith[target - 1];
    unsigned fields = kAllFields;
    if (n != 0 && built.valid) {
      fields = (built.ctrXRightEye != inputs.ctrXRightEye ? kEye1Fields : 0u) |
               (built.ctrXLeftEye != inputs.ctrXLeftEye ? kEye2Fields : 0u);
    }
    if (fields != 0) build(state.map(target), target, inputs, fields);
    built = {true, inputs.ctrXLeftEye, inputs.ctrXRightEye};
  }
  if (n == 0) {
    state.phaseX = state.phaseY = state.scrollX = state.scrollY = 0.0;
    build(state.map(kCurrentMap), kCurrentMap, inputs, kAllFields);
  }
  return 0;
}

int setupBeforeSlots(shell::PlugObj& obj) {
  auto* state = new (std::nothrow) MorphState{};
  if (state == nullptr) return -1;
  obj.effect = state;
  const int64_t bytes =
      int64_t{obj.frameWidth} * obj.frameHeight * shell::bytesPerPixelForBitDepth(obj.bitDepth);
  state->workEye1 = platform::allocateZeroed<uint8_t>(bytes);
  state->workEye2 = platform::allocateZeroed<uint8_t>(bytes);
  return state->workEye1 && state->workEye2 ? 0 : -1;
}

int setupAfterReady(shell::PlugObj& obj, const MapBuilders& builders) {
  MorphState* state = stateOf(obj);
  if (state == nullptr) return -1;
  state->grid = mapGrid(obj.frameWidth, obj.frameHeight);
  const MapGrid& grid = state->grid;
  if (!positionsFit(grid)) return -1;
  state->makeTwisterMap = grid.quarter ? builders.makeTwisterMap4K : builders.makeTwisterMap;

  // The quarter grid needs W' x H' entries, not a full frame's worth.
  const int64_t entries = entryCount(grid);
  state->currentMap = platform::allocateZeroed<MapEntry>(entries);
  if (!state->currentMap) return -1;
  for (auto& target : state->targetMaps) {
    target = platform::allocateZeroed<MapEntry>(entries);
    if (!target) return -1;
  }

  state->makeTwisterMap(*state, mapInputs(obj), 0);

  state->columnWrapTables = platform::allocateZeroed<int32_t>(int64_t{kWrapTableCount} * 4 * grid.columns);
  state->rowWrapTables = platform::allocateZeroed<int32_t>(int64_t{kWrapTableCount} * 4 * grid.rows);
  state->columnLookup = platform::allocateZeroed<int32_t>(int64_t{4} * grid.columns);
  state->rowLookup = platform::allocateZeroed<int32_t>(int64_t{4} * grid.rows);
  if (!state->columnWrapTables || !state->rowWrapTables || !state->columnLookup || !state->rowLookup) return -1;
  fillWrapTables(state->columnWrapTables.get(), grid.columns);
  fillWrapTables(state->rowWrapTables.get(), grid.rows);

  state->selectedTarget = 0;
  state->morphProgress = 0.0f;
  return 0;
}

void teardown(shell::PlugObj& obj) {
  delete stateOf(obj);
  obj.effect = nullptr;
}

}  // namespace morph
