#include "effects/sinewarp/state.h"

#include <cstdlib>
#include <new>

#include "platform/parallel.h"

namespace sinewarp {
namespace {

// count1 x count2 elements of T, zero-filled; nullptr when the byte count
// overflows or the memory is not there.
template <class T>
T* allocateZeroed(int64_t count1, int64_t count2) {
  if (count1 < 0 || count2 < 0) return nullptr;
  uint64_t elements = 0;
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(count1), static_cast<uint64_t>(count2), &elements) ||
      __builtin_mul_overflow(elements, uint64_t{sizeof(T)}, &bytes) || bytes > SIZE_MAX) {
    return nullptr;
  }
  return static_cast<T*>(std::calloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes), 1));
}

void fillIdentity(WarpPoint* map, int32_t width, int32_t height) {
  platform::parallelFor(0, height, [&](int64_t y) {
    WarpPoint* row = map + y * width;
    for (int32_t x = 0; x < width; ++x) row[x] = {static_cast<float>(x), static_cast<float>(y)};
  });
}

}  // namespace

int setupImages(shell::PlugObj& obj) {
  auto* state = new (std::nothrow) SineWarpState{};
  if (state == nullptr) return -1;
  obj.effect = state;
  state->width = obj.frameWidth;
  state->height = obj.frameHeight;
  state->bytesPerPixel = shell::bytesPerPixelForBitDepth(obj.bitDepth);
  const int64_t pixels = int64_t{state->width} * state->height;
  for (uint8_t** image : {&state->feedbackEye1, &state->feedbackEye2, &state->workEye1, &state->workEye2}) {
    *image = allocateZeroed<uint8_t>(pixels, state->bytesPerPixel);
    if (*image == nullptr) return -1;
  }
  return 0;
}

template <Variant V>
int setupTables(shell::PlugObj& obj) {
  SineWarpState& state = stateOf(obj);
  state.variant = V;
  state.sinCosTable = allocateZeroed<SinCosEntry>(kSinCosEntries, 1);
  if (state.sinCosTable == nullptr) return -1;
  buildSinCosTable(state.sinCosTable);
  state.wavePhase = 0;

  const int64_t pixels = int64_t{state.width} * state.height;
  state.warpMapEye1 = allocateZeroed<WarpPoint>(pixels, 1);
  state.warpMapEye2 = allocateZeroed<WarpPoint>(pixels, 1);
  if (state.warpMapEye1 == nullptr || state.warpMapEye2 == nullptr) return -1;
  fillIdentity(state.warpMapEye1, state.width, state.height);
  fillIdentity(state.warpMapEye2, state.width, state.height);

  GeometryCache& cache = state.cache;
  // Only the two-axis wave moves columns, so only its column tables hold one entry per offset.
  cache.columnSpan = V == Variant::TwoAxis ? kMaxWaveSpan : 1;
  cache.rowSources = allocateZeroed<int64_t>(state.height, kMaxWaveSpan);
  cache.columnSources1 = allocateZeroed<int32_t>(state.width, cache.columnSpan);
  cache.columnSources2 = allocateZeroed<int32_t>(state.width, cache.columnSpan);
  if (cache.rowSources == nullptr || cache.columnSources1 == nullptr || cache.columnSources2 == nullptr) return -1;
  return 0;
}

template int setupTables<Variant::TwoAxis>(shell::PlugObj&);
template int setupTables<Variant::Diagonal>(shell::PlugObj&);
template int setupTables<Variant::Envelope>(shell::PlugObj&);

void teardown(shell::PlugObj& obj) {
  auto* state = static_cast<SineWarpState*>(obj.effect);
  if (state == nullptr) return;
  for (void* block : {static_cast<void*>(state->feedbackEye1), static_cast<void*>(state->feedbackEye2),
                      static_cast<void*>(state->workEye1), static_cast<void*>(state->workEye2),
                      static_cast<void*>(state->sinCosTable), static_cast<void*>(state->warpMapEye1),
                      static_cast<void*>(state->warpMapEye2), static_cast<void*>(state->cache.rowSources),
                      static_cast<void*>(state->cache.columnSources1),
                      static_cast<void*>(state->cache.columnSources2)}) {
    std::free(block);
  }
  delete state;
  obj.effect = nullptr;
}

}  // namespace sinewarp
