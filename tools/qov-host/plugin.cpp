/*
 * Loads a FreeFrame 1.0 plug-in from a shared object and wraps its one entry point, plugMain,
 * which takes a function code, one word read as a number or a pointer, and an instance pointer.
 * Plugin opens the object, checks that getInfo answers a 1.x record, initialises the plug-in, and
 * on destruction deinitialises and unloads it; it also reads the plug-in's info, capabilities and
 * parameters. Instance instantiates the plug-in for one frame size and depth, routes parameter and
 * frame calls through its Plugin with the instance pointer it got, and deinstantiates on
 * destruction.
 */
#include "tools/qov-host/plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qovhost {
namespace {

// Reads at most width bytes and stops at the first NUL, because the plug-in's fixed fields need
// not end in one: a name filling all 16 bytes is kept whole.
std::string fixedText(const void* bytes, std::size_t width) {
  const auto* p = static_cast<const char*>(bytes);
  return std::string(p, std::find(p, p + width, '\0'));
}

bool failed(shell::Word answer) { return answer.u32 == shell::kFailure; }

// A decimal parameter index, short enough for 32 bits.
bool isIndex(const std::string& text) {
  // At most nine digits, so the largest, 999999999, fits in 32 bits and stoul cannot overflow.
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Our plug-ins keep from a dozen to over a hundred buffers the size of a frame:
// from frames this large on that is gigabytes, and a refusal most likely
// means they could not be had. A host cannot know why; it says what is likely.
constexpr uint64_t kLargeFrameBytes = uint64_t{64} << 20;

}  // namespace

std::string memoryLikelyCause(uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
  // Computed in 64 bits so the product cannot wrap: 4096 x 4096 x 4 is exactly 67,108,864 and gets
  // the hint, while 960 x 540 x 4 is 2,073,600 and gets none.
  const uint64_t frameBytes = uint64_t{width} * height * bytesPerPixel;
  if (frameBytes < kLargeFrameBytes) return {};
  return "; one frame needs " + std::to_string(frameBytes) +
         " bytes and a plug-in keeps many buffers of that size, so a lack of memory is the likely cause";
}

Plugin::Plugin(const std::string& path) : path_(path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) throw Error(path + ": no such file");
  if (fs::is_directory(path, ec)) throw Error(path + " is a folder, not a FreeFrame plug-in");
  // dlopen searches the library path for a name without a slash.
  const std::string absolute = fs::absolute(path, ec).string();
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here, with dlerror's text,
  // rather than at a later call.
  handle_ = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw Error(path + " is not a FreeFrame plug-in: " + ::dlerror());
  plugMain_ = reinterpret_cast<shell::PlugMainFunction>(::dlsym(handle_, "plugMain"));
  if (plugMain_ == nullptr) {
    ::dlclose(handle_);
    throw Error(path + " is not a FreeFrame plug-in: it exports no plugMain");
  }
  const shell::Word answer = callNumber(shell::kGetInfo, 0);
  if (failed(answer) || answer.ptr == nullptr) {
    ::dlclose(handle_);
    throw Error(path + " is not a FreeFrame plug-in: getInfo answered no record");
  }
  const auto* record = static_cast<const shell::PlugInfoStruct*>(answer.ptr);
  if (record->apiMajorVersion != 1) {
    const std::string version = std::to_string(record->apiMajorVersion) + "." + std::to_string(record->apiMinorVersion);
    ::dlclose(handle_);
    throw Error(path + " speaks FreeFrame " + version + ", not 1.x");
  }
  name_ = fixedText(record->pluginName, sizeof record->pluginName);
  // The answer to initialise is not checked.
  callNumber(shell::kInitialise, 0);
}

Plugin::~Plugin() {
  // Deinitialises before dlclose, while plugMain is still mapped.
  callNumber(shell::kDeInitialise, 0);
  ::dlclose(handle_);
}

shell::Word Plugin::callNumber(uint32_t code, uint32_t number, void* instance) const {
  // Zeroed first, so any bytes of the word that u32 does not cover are 0.
  shell::Word input{};
  input.u32 = number;
  return plugMain_(code, input, instance);
}

shell::Word Plugin::callPointer(uint32_t code, const void* input, void* instance) const {
  shell::Word word{};
  word.ptr = const_cast<void*>(input);
  return plugMain_(code, word, instance);
}

shell::PlugInfoStruct Plugin::info() const {
  // Copies the record getInfo answers; the constructor checked once that the answer was not null.
  return *static_cast<const shell::PlugInfoStruct*>(callNumber(shell::kGetInfo, 0).ptr);
}

std::string Plugin::uniqueId() const {
  const shell::PlugInfoStruct record = info();
  // Every byte of the fixed field, NULs included, unlike fixedText.
  return std::string(reinterpret_cast<const char*>(record.uniqueId), sizeof record.uniqueId);
}

const shell::PlugExtendedInfoStruct* Plugin::extendedInfo() const {
  const shell::Word answer = callNumber(shell::kGetExtendedInfo, 0);
  if (failed(answer)) return nullptr;
  return static_cast<const shell::PlugExtendedInfoStruct*>(answer.ptr);
}

std::array<uint32_t, kCapabilityCount> Plugin::capabilities() const {
  std::array<uint32_t, kCapabilityCount> caps{};
  // Asks each capability code from 0 once and keeps the raw answer, a failure included.
  for (uint32_t i = 0; i < kCapabilityCount; ++i) caps[i] = callNumber(shell::kGetPluginCaps, i).u32;
  return caps;
}

std::vector<ParameterInfo> Plugin::parameters() const {
  const uint32_t count = callNumber(shell::kGetNumParameters, 0).u32;
  // A plug-in that fails to give a count has no parameters here.
  if (count == shell::kFailure) return {};
  std::vector<ParameterInfo> out;
  for (uint32_t i = 0; i < count; ++i) {
    const shell::Word name = callNumber(shell::kGetParameterName, i);
    ParameterInfo p{};
    // A failing or null name reads as empty; a name is a 16-byte field.
    p.name = failed(name) || name.ptr == nullptr ? std::string() : fixedText(name.ptr, 16);
    p.defaultValue = callNumber(shell::kGetParameterDefault, i).f32;
    p.type = callNumber(shell::kGetParameterType, i).u32;
    out.push_back(p);
  }
  return out;
}

std::optional<uint32_t> Plugin::findParameter(const std::string& nameOrIndex) const {
  const std::vector<ParameterInfo> params = parameters();
  // Text of digits is always an index, never a name, so a parameter named "2" is reached only as
  // index 2; names match exactly, and the first of equal names wins.
  if (isIndex(nameOrIndex)) {
    const auto index = static_cast<uint32_t>(std::stoul(nameOrIndex));
    return index < params.size() ? std::optional<uint32_t>(index) : std::nullopt;
  }
  for (uint32_t i = 0; i < params.size(); ++i) {
    if (params[i].name == nameOrIndex) return i;
  }
  return std::nullopt;
}

uint32_t Plugin::parameterIndex(const std::string& nameOrIndex) const {
  if (const std::optional<uint32_t> index = findParameter(nameOrIndex)) return *index;
  const std::vector<ParameterInfo> params = parameters();
  if (isIndex(nameOrIndex)) {
    // "5" for a plug-in with 3 parameters says it has 3, numbered from 0.
    throw UsageError(name_ + " has no parameter " + nameOrIndex + " (it has " + std::to_string(params.size()) +
                ", numbered from 0)");
  }
  std::string names;
  for (const ParameterInfo& p : params) names += (names.empty() ? "\"" : ", \"") + p.name + "\"";
  throw UsageError("unknown parameter \"" + nameOrIndex + "\"; " + name_ + " has " + names);
}

Instance::Instance(const Plugin& plugin, uint32_t width, uint32_t height, uint32_t bytesPerPixel) : plugin_(plugin) {
  const shell::VideoInfoStruct video{width, height, bytesPerPixel == 4 ? shell::kBitDepth32 : shell::kBitDepth24,
                                     1};  // origin top left, as PNG rows run
  // The pointer the plug-in answers is the instance that every later call of this Instance passes
  // back.
  const shell::Word answer = plugin.callPointer(shell::kInstantiate, &video);
  if (failed(answer) || answer.ptr == nullptr) {
    std::string text = plugin.name() + " refused a " + std::to_string(width) + " x " + std::to_string(height) +
                       " frame at " + std::to_string(bytesPerPixel * 8) + " bits (instantiate answered failure)";
    throw Error(text + memoryLikelyCause(width, height, bytesPerPixel));
  }
  instance_ = answer.ptr;
}

Instance::~Instance() { plugin_.callNumber(shell::kDeInstantiate, 0, instance_); }

void Instance::setParameter(uint32_t index, float value) {
  shell::SetParameterStruct request{};
  request.index = index;
  request.value.f32 = value;
  // A refused value throws Error rather than being passed over.
  if (failed(plugin_.callPointer(shell::kSetParameter, &request, instance_))) {
    throw Error(plugin_.name() + " refused a value for parameter " + std::to_string(index));
  }
}

float Instance::parameter(uint32_t index) const {
  return plugin_.callNumber(shell::kGetParameter, index, instance_).f32;
}

std::string Instance::display(uint32_t index) const {
  const shell::Word answer = plugin_.callNumber(shell::kGetParameterDisplay, index, instance_);
  if (failed(answer) || answer.ptr == nullptr) return {};
  return fixedText(answer.ptr, 16);
}

bool Instance::processFrame(uint8_t* frame) {
  return !failed(plugin_.callPointer(shell::kProcessFrame, frame, instance_));
}

bool Instance::processFrameCopy(uint8_t* input, uint8_t* output) {
  // The one-element input list lives on the stack, which lasts as long as the call does.
  void* inputs[1] = {input};
  shell::ProcessFrameCopyStruct request{};
  request.numInputFrames = 1;
  request.inputFrames = inputs;
  request.outputFrame = output;
  return !failed(plugin_.callPointer(shell::kProcessFrameCopy, &request, instance_));
}

}  // namespace qovhost
