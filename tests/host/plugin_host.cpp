/*
 * Loads a plugin library from a private temporary copy and reaches it only through its exported
 * plugMain. Each typed method turns one request code into the argument word or request struct it
 * needs, then reads the returned word. Number arguments carry kUpperGarbage in the upper half, and
 * per-instance calls pass along the pointer that instantiate returned. StderrCapture swaps file
 * descriptor 2 for an unlinked temporary file and reads it back in finish, and parseMessages
 * splits that text into caption and text pairs.
 */
#include "tests/host/plugin_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testhost {
namespace {

// A copy in a folder of its own under the temporary folder. dlopen maps a path
// once per process, and a removed copy stays mapped under its name: the
// counter keeps every name new. The caller removes both once it is loaded.
std::filesystem::path privateCopy(const std::string& path) {
  // Shared by every Plugin in the process, so two loads of the same path get distinct names such
  // as foo-0.so and foo-1.so.
  static std::atomic<int> counter{0};
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "qov-host-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside the string's own buffer, so folder afterwards holds the
  // created folder's real name.
  if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot create a folder in " + folder);
  const fs::path source(path);
  const fs::path copy = fs::path(folder) / (source.stem().string() + "-" + std::to_string(counter.fetch_add(1)) +
                                            source.extension().string());
  std::error_code ec;
  fs::copy_file(source, copy, ec);
  if (ec) {
    // The empty folder is removed before throwing, so a failed copy leaves no folder behind.
    fs::remove(folder, ec);
    throw std::runtime_error("cannot copy " + path + ": " + ec.message());
  }
  return copy;
}

}  // namespace

Plugin::Plugin(const std::string& path) {
  const std::filesystem::path copy = privateCopy(path);
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at a later
  // call. RTLD_LOCAL keeps this copy's symbols from resolving later loads.
  void* handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The error text is fetched right after dlopen, and only when loading failed.
  const char* failure = handle == nullptr ? ::dlerror() : nullptr;
  // The mapping outlives the file: nothing is left in the temporary folder.
  std::error_code ec;
  std::filesystem::remove(copy, ec);
  std::filesystem::remove(copy.parent_path(), ec);
  if (handle == nullptr) throw std::runtime_error(std::string("dlopen failed: ") + failure);
  plugMain_ = reinterpret_cast<shell::PlugMainFunction>(::dlsym(handle, "plugMain"));
  if (plugMain_ == nullptr) throw std::runtime_error("no plugMain in " + path);
}

shell::Word Plugin::call(uint32_t code, shell::Word input, void* instance) const {
  return plugMain_(code, input, instance);
}

shell::Word Plugin::callPointer(uint32_t code, const void* input, void* instance) const {
  shell::Word w{};
  w.ptr = const_cast<void*>(input);
  return call(code, w, instance);
}

shell::Word Plugin::callNumber(uint32_t code, uint32_t number, void* instance) const {
  shell::Word w{};
  // The number fills the low 32 bits and kUpperGarbage the rest, so 5 becomes 0x00007F9600000005.
  // A plugin that reads the whole word instead of its low half sees a wrong value.
  w.bits = static_cast<uintptr_t>(kUpperGarbage | number);
  return call(code, w, instance);
}

const shell::PlugInfoStruct* Plugin::info() const {
  return static_cast<const shell::PlugInfoStruct*>(callNumber(shell::kGetInfo, 0).ptr);
}

const shell::PlugExtendedInfoStruct* Plugin::extendedInfo() const {
  return static_cast<const shell::PlugExtendedInfoStruct*>(callNumber(shell::kGetExtendedInfo, 0).ptr);
}

uint32_t Plugin::parameterCount() const { return callNumber(shell::kGetNumParameters, 0).u32; }

std::string Plugin::parameterName(uint32_t index) const {
  const shell::Word w = callNumber(shell::kGetParameterName, index);
  // A failure code in the low half means no name. Otherwise the word points at 16 bytes that need
  // not end in a zero, so all 16 are kept.
  if (w.u32 == shell::kFailure) return {};
  return std::string(static_cast<const char*>(w.ptr), 16);
}

float Plugin::parameterDefault(uint32_t index) const {
  return callNumber(shell::kGetParameterDefault, index).f32;
}

uint32_t Plugin::capability(uint32_t index) const {
  return callNumber(shell::kGetPluginCaps, index).u32;
}

void* Plugin::instantiate(uint32_t width, uint32_t height, uint32_t bitDepth, uint32_t orientation) const {
  const shell::VideoInfoStruct video{width, height, bitDepth, orientation};
  const shell::Word w = callPointer(shell::kInstantiate, &video);
  return w.u32 == shell::kFailure ? nullptr : w.ptr;
}

uint32_t Plugin::deInstantiate(void* instance) const {
  return callNumber(shell::kDeInstantiate, 0, instance).u32;
}

uint32_t Plugin::setParameter(void* instance, uint32_t index, float value) const {
  shell::SetParameterStruct request{};
  request.index = index;
  request.value.bits = static_cast<uintptr_t>(kUpperGarbage);
  // The float is written over a word that already holds the garbage pattern, so, as with
  // callNumber, only the float's own bytes are meaningful.
  request.value.f32 = value;
  return callPointer(shell::kSetParameter, &request, instance).u32;
}

float Plugin::parameter(void* instance, uint32_t index) const {
  return callNumber(shell::kGetParameter, index, instance).f32;
}

std::string Plugin::parameterDisplay(void* instance, uint32_t index) const {
  const shell::Word w = callNumber(shell::kGetParameterDisplay, index, instance);
  if (w.u32 == shell::kFailure) return {};
  return std::string(static_cast<const char*>(w.ptr), 16);
}

int Plugin::parameterIndex(const std::string& name) const {
  const uint32_t count = parameterCount();
  for (uint32_t i = 0; i < count; ++i) {
    const std::string padded = parameterName(i);
    // c_str cuts the padded 16-byte name at its first zero byte, so "Rotation" followed by zeros
    // matches "Rotation". The lowest matching index wins.
    if (std::string(padded.c_str()) == name) return static_cast<int>(i);
  }
  return -1;
}

uint32_t Plugin::processFrame(void* instance, uint8_t* frame) const {
  return callPointer(shell::kProcessFrame, frame, instance).u32;
}

uint32_t Plugin::processFrameCopy(void* instance, const std::vector<uint8_t*>& inputs, uint8_t* output) const {
  // The request wants void pointers, so this vector holds them until plugMain returns. With no
  // inputs the count is 0 and the array is null.
  std::vector<void*> frames(inputs.begin(), inputs.end());
  shell::ProcessFrameCopyStruct request{};
  request.numInputFrames = static_cast<uint32_t>(frames.size());
  request.inputFrames = frames.empty() ? nullptr : frames.data();
  request.outputFrame = output;
  return callPointer(shell::kProcessFrameCopy, &request, instance).u32;
}

StderrCapture::StderrCapture() {
  // Flushing first sends text already buffered for stderr to the real stream rather than into the
  // capture.
  std::fflush(stderr);
  std::string path = (std::filesystem::temp_directory_path() / "qov-stderr-XXXXXX").string();
  fileFd_ = ::mkstemp(path.data());
  if (fileFd_ < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(path.c_str());
  savedFd_ = ::dup(2);
  ::dup2(fileFd_, 2);
  active_ = true;
}

StderrCapture::~StderrCapture() { finish(); }

std::string StderrCapture::finish() {
  // Later calls, including the destructor's, return the text already read without touching any
  // descriptor.
  if (!active_) return text_;
  std::fflush(stderr);
  ::dup2(savedFd_, 2);
  ::close(savedFd_);
  active_ = false;
  // The file's size sets the buffer. Reading stops early on end or error, and the string is then
  // cut to what arrived.
  const off_t size = ::lseek(fileFd_, 0, SEEK_END);
  text_.resize(static_cast<std::size_t>(size));
  ::lseek(fileFd_, 0, SEEK_SET);
  std::size_t done = 0;
  while (done < text_.size()) {
    const ssize_t n = ::read(fileFd_, text_.data() + done, text_.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text_.resize(done);
  ::close(fileFd_);
  return text_;
}

std::vector<std::pair<std::string, std::string>> parseMessages(const std::string& stderrText) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start < stderrText.size()) {
    std::size_t end = stderrText.find('\n', start);
    if (end == std::string::npos) end = stderrText.size();
    const std::string line = stderrText.substr(start, end - start);
    // Captions never contain ": ", texts may.
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) out.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    // After a final newline, start passes the size, so no empty trailing line is parsed.
    start = end + 1;
  }
  return out;
}

}  // namespace testhost
