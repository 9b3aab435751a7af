#pragma once
// The FreeFrame 1.0 interface as 64-bit Linux hosts speak it: one exported
// entry point, a pointer-sized answer word, and the records it passes.

#include <cstddef>
#include <cstdint>

namespace shell {

// One word of the entry point, in either direction. Answers start zeroed and
// set one member; a number in an input word is read from u32 only, since hosts
// leave the upper half undefined.
union Word {
  uintptr_t bits;
  uint32_t u32;
  float f32;
  void* ptr;
};
static_assert(sizeof(Word) == sizeof(void*));

inline constexpr uint32_t kFailure = 0xFFFFFFFFu;

inline Word answerU32(uint32_t value) {
  Word w{};
  w.u32 = value;
  return w;
}
inline Word answerFloat(float value) {
  Word w{};
  w.f32 = value;
  return w;
}
inline Word answerPointer(const void* address) {
  Word w{};
  w.ptr = const_cast<void*>(address);
  return w;
}
inline Word failure() { return answerU32(kFailure); }

enum FunctionCode : uint32_t {
  kGetInfo = 0,
  kInitialise = 1,
  kDeInitialise = 2,
  kProcessFrame = 3,
  kGetNumParameters = 4,
  kGetParameterName = 5,
  kGetParameterDefault = 6,
  kGetParameterDisplay = 7,
  kSetParameter = 8,
  kGetParameter = 9,
  kGetPluginCaps = 10,
  kInstantiate = 11,
  kDeInstantiate = 12,
  kGetExtendedInfo = 13,
  kProcessFrameCopy = 14,
  kGetParameterType = 15,
  kGetInputStatus = 16,
};

enum BitDepthCode : uint32_t { kBitDepth16 = 0, kBitDepth24 = 1, kBitDepth32 = 2 };

struct VideoInfoStruct {
  uint32_t frameWidth;
  uint32_t frameHeight;
  uint32_t bitDepth;
  uint32_t orientation;
};

struct PlugInfoStruct {
  uint32_t apiMajorVersion;
  uint32_t apiMinorVersion;
  uint8_t uniqueId[4];
  uint8_t pluginName[16];
  uint32_t pluginType;
};

struct PlugExtendedInfoStruct {
  uint32_t pluginMajorVersion;
  uint32_t pluginMinorVersion;
  const char* description;
  const char* about;
  uint32_t freeFrameExtendedDataSize;
  void* freeFrameExtendedDataBlock;
};

struct ProcessFrameCopyStruct {
  uint32_t numInputFrames;
  void** inputFrames;
  void* outputFrame;
};

struct SetParameterStruct {
  uint32_t index;
  Word value;  // the float sits in value.f32, at byte offset 8
};

static_assert(sizeof(VideoInfoStruct) == 16);
static_assert(offsetof(PlugInfoStruct, uniqueId) == 8 && offsetof(PlugInfoStruct, pluginName) == 12 &&
              offsetof(PlugInfoStruct, pluginType) == 28 && sizeof(PlugInfoStruct) == 32);
static_assert(offsetof(PlugExtendedInfoStruct, description) == 8 &&
              offsetof(PlugExtendedInfoStruct, about) == 16 &&
              offsetof(PlugExtendedInfoStruct, freeFrameExtendedDataSize) == 24 &&
              offsetof(PlugExtendedInfoStruct, freeFrameExtendedDataBlock) == 32);
static_assert(offsetof(ProcessFrameCopyStruct, inputFrames) == 8 &&
              offsetof(ProcessFrameCopyStruct, outputFrame) == 16);
static_assert(offsetof(SetParameterStruct, value) == 8);

using PlugMainFunction = Word (*)(uint32_t functionCode, Word inputValue, void* instance);

}  // namespace shell
