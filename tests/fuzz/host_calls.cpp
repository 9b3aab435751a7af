// A coverage-guided fuzz target: the input bytes become a sequence of host
// calls on one deliverable, every one a call a FreeFrame host could make
// (records it owns, frames of the instance's size): instances of odd sizes
// and both depths, parameter writes of any float, frames through codes 3, 14
// and 16, the info codes, instances destroyed and created again. Built once
// per deliverable, linked with its plugMain.

#include <fuzzer/FuzzedDataProvider.h>
#include <omp.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "shell/host_abi.h"

extern "C" shell::Word plugMain(uint32_t functionCode, shell::Word input, void* instance);

namespace {

shell::Word call(uint32_t code, const void* pointer, void* instance) {
  shell::Word w{};
  w.ptr = const_cast<void*>(pointer);
  return plugMain(code, w, instance);
}

shell::Word callNumber(uint32_t code, uint32_t number, void* instance) {
  shell::Word w{};
  w.bits = 0x00007F9600000000ull | number;  // hosts leave the upper half undefined
  return plugMain(code, w, instance);
}

struct Instance {
  void* handle = nullptr;
  uint32_t width = 0, height = 0, bytesPerPixel = 0;
};

Instance create(FuzzedDataProvider& data) {
  Instance inst;
  shell::VideoInfoStruct video{};
  video.frameWidth = data.ConsumeIntegralInRange<uint32_t>(1, 40);
  video.frameHeight = data.ConsumeIntegralInRange<uint32_t>(1, 24);
  // Now and then a depth no instance takes, or a size whose byte count
  // cannot be formed.
  video.bitDepth = data.ConsumeIntegralInRange<uint32_t>(0, 7) == 0 ? data.ConsumeIntegralInRange<uint32_t>(0, 3)
                                                                    : data.ConsumeIntegralInRange<uint32_t>(1, 2);
  if (data.ConsumeIntegralInRange<uint32_t>(0, 31) == 0) video.frameWidth = video.frameHeight = 0x7FFFFFFFu;
  video.orientation = data.ConsumeIntegralInRange<uint32_t>(1, 2);
  const shell::Word answer = call(shell::kInstantiate, &video, nullptr);
  if (answer.u32 == shell::kFailure) return inst;
  inst.handle = answer.ptr;
  inst.width = video.frameWidth;
  inst.height = video.frameHeight;
  inst.bytesPerPixel = video.bitDepth == shell::kBitDepth32 ? 4 : 3;
  return inst;
}

std::vector<uint8_t> frame(FuzzedDataProvider& data, const Instance& inst) {
  std::vector<uint8_t> bytes(std::size_t(inst.width) * inst.height * inst.bytesPerPixel);
  const std::vector<uint8_t> given = data.ConsumeBytes<uint8_t>(bytes.size());
  if (!given.empty()) std::memcpy(bytes.data(), given.data(), given.size());
  for (std::size_t i = given.size(); i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37);
  return bytes;
}

float anyFloat(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return data.ConsumeProbability<float>();
    case 1: return data.ConsumeFloatingPoint<float>();
    default: {
      const uint32_t bits = data.ConsumeIntegral<uint32_t>();  // NaNs and infinities too
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  // One thread: the sequence of calls, not the team, is what varies here.
  omp_set_num_threads(1);
  FuzzedDataProvider data(bytes, size);
  const uint32_t parameters = callNumber(shell::kGetNumParameters, 0, nullptr).u32;
  Instance inst = create(data);
  for (int step = 0; step < 48 && data.remaining_bytes() > 0; ++step) {
    switch (data.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: {
        shell::SetParameterStruct request{};
        request.index = data.ConsumeIntegralInRange<uint32_t>(0, parameters + 1);
        request.value.f32 = anyFloat(data);
        if (inst.handle != nullptr) call(shell::kSetParameter, &request, inst.handle);
        break;
      }
      case 1:
      case 2: {
        if (inst.handle == nullptr) break;
        std::vector<uint8_t> host = frame(data, inst);
        call(shell::kProcessFrame, host.data(), inst.handle);
        break;
      }
      case 3: {
        if (inst.handle == nullptr) break;
        const int count = data.ConsumeIntegralInRange<int>(1, 3);
        std::vector<std::vector<uint8_t>> inputs;
        std::vector<void*> pointers;
        for (int i = 0; i < count; ++i) inputs.push_back(frame(data, inst));
        for (auto& f : inputs) pointers.push_back(f.data());
        std::vector<uint8_t> output = frame(data, inst);
        const shell::ProcessFrameCopyStruct request{uint32_t(count), pointers.data(), output.data()};
        call(shell::kProcessFrameCopy, &request, inst.handle);
        break;
      }
      case 4:
        if (inst.handle != nullptr) call(shell::kGetInputStatus, nullptr, inst.handle);
        break;
      case 5: {
        const uint32_t index = data.ConsumeIntegralInRange<uint32_t>(0, parameters + 1);
        callNumber(shell::kGetParameterName, index, nullptr);
        callNumber(shell::kGetParameterDefault, index, nullptr);
        callNumber(shell::kGetPluginCaps, data.ConsumeIntegral<uint32_t>(), nullptr);
        callNumber(shell::kGetInfo, 0, nullptr);
        callNumber(shell::kGetExtendedInfo, 0, nullptr);
        if (inst.handle != nullptr) {
          callNumber(shell::kGetParameter, index, inst.handle);
          callNumber(shell::kGetParameterDisplay, index, inst.handle);
        }
        break;
      }
      default:
        if (inst.handle != nullptr) callNumber(shell::kDeInstantiate, 0, inst.handle);
        inst = create(data);
        break;
    }
  }
  if (inst.handle != nullptr) callNumber(shell::kDeInstantiate, 0, inst.handle);
  return 0;
}
