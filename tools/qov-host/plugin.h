#pragma once
// The tool's FreeFrame 1.0 host: loads one plug-in with dlopen and talks to it
// only through plugMain, as a 64-bit Linux host does.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/host_abi.h"
#include "shell/identity.h"
#include "tools/qov-host/image.h"

namespace qovhost {

// The capability indices our plug-ins answer (getPluginCaps).
inline constexpr uint32_t kCapabilityCount = shell::kCommonCapabilities.size();
inline constexpr uint32_t kCapability24Bit = 1;
inline constexpr uint32_t kCapability32Bit = 2;
inline constexpr uint32_t kCapabilityCopy = 3;  // processFrameCopy
inline constexpr uint32_t kCapabilityMinInputFrames = 10;

struct ParameterInfo {
  std::string name;
  float defaultValue;
  uint32_t type;
};

// For an instance refused, or its first frame failed, at this frame size: the
// words that name memory as the likely cause, from "; ". Empty for a frame
// too small for memory to be likely.
std::string memoryLikelyCause(uint32_t width, uint32_t height, uint32_t bytesPerPixel);

class Plugin {
 public:
  // Throws Error when the file is missing, is no shared object, exports no
  // plugMain or answers no FreeFrame 1.x info record.
  explicit Plugin(const std::string& path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  shell::Word callNumber(uint32_t code, uint32_t number, void* instance = nullptr) const;
  shell::Word callPointer(uint32_t code, const void* input, void* instance = nullptr) const;

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }
  std::string uniqueId() const;
  shell::PlugInfoStruct info() const;
  const shell::PlugExtendedInfoStruct* extendedInfo() const;
  std::array<uint32_t, kCapabilityCount> capabilities() const;
  std::vector<ParameterInfo> parameters() const;
  // Index of the parameter of that name, or of a decimal index; nullopt when
  // there is none.
  std::optional<uint32_t> findParameter(const std::string& nameOrIndex) const;
  // As findParameter, but throws UsageError listing the names when there is none.
  uint32_t parameterIndex(const std::string& nameOrIndex) const;

 private:
  std::string path_;
  std::string name_;
  void* handle_ = nullptr;
  shell::PlugMainFunction plugMain_ = nullptr;
};

// One instance, from instantiate to deInstantiate.
class Instance {
 public:
  // Throws Error when the plug-in refuses the frame size or bit depth.
  Instance(const Plugin& plugin, uint32_t width, uint32_t height, uint32_t bytesPerPixel);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  void setParameter(uint32_t index, float value);
  float parameter(uint32_t index) const;
  std::string display(uint32_t index) const;  // up to its zero byte, at most 16 bytes

  // Code 3 on `frame`, or code 14 from `frame` into `output`; false when the
  // plug-in answers failure.
  [[nodiscard]] bool processFrame(uint8_t* frame);
  [[nodiscard]] bool processFrameCopy(uint8_t* input, uint8_t* output);

 private:
  const Plugin& plugin_;
  void* instance_ = nullptr;
};

}  // namespace qovhost
