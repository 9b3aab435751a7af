#pragma once
// The instance object a host holds between instantiate and deInstantiate.

#include <cstdint>

#include "shell/params.h"
#include "stereo/frames.h"

namespace shell {

struct Deliverable;

struct PlugObj {
  // The shell header, the same in every deliverable.
  stereo::ConversionEntry* fMultiConvRay;
  bool fMultiReady;
  bool fMultiConvRayReady;
  int32_t inputLayoutIndex;
  int32_t outputLayoutIndex;
  stereo::MultiFrame* processMultiFrameIn1;
  stereo::MultiFrame* processMultiFrameOut1;
  stereo::MultiFrameSet* fMulti;
  stereo::ConversionParams* inputConversionParams;
  stereo::ConversionParams* outputConversionParams;
  ParamSlot paramSlots[kMaxParameters];

  // The host's video description, taken once at creation.
  int32_t frameWidth;
  int32_t frameHeight;
  int32_t bitDepth;
  int32_t orientation;

  const Deliverable* deliverable;
  void* effect;  // the effect's own state, created and released by its hooks

  // The own eye buffers of processMultiFrameIn1 and processMultiFrameOut1
  // while the conversion steps have lent those records others for a frame;
  // null when nothing is lent.
  struct OwnEyes {
    uint8_t* eye1;
    uint8_t* eye2;
  };
  OwnEyes lentInput;
  OwnEyes lentOutput;

  // A slot as it stands; a frame reads its own ParameterSnapshot instead.
  float param(uint32_t index) const { return paramSlots[index].value.load(std::memory_order_relaxed); }
};

// The effect's state, of the type its set-up hooks made.
template <class State>
State& effectState(PlugObj& obj) {
  return *static_cast<State*>(obj.effect);
}

// 4 for 32-bit video, 3 for 24-bit, 2 for anything else (which no instance holds).
constexpr int32_t bytesPerPixelForBitDepth(int32_t bitDepth) {
  return bitDepth == 2 ? 4 : bitDepth == 1 ? 3 : 2;
}

}  // namespace shell
