#pragma once
// A FreeFrame 1.0 host for tests: loads a built deliverable with dlopen and
// talks to it only through plugMain, as a 64-bit Linux host does.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/host_abi.h"

namespace testhost {

// Real hosts leave the upper half of a number word undefined.
inline constexpr uint64_t kUpperGarbage = 0x00007F9600000000ull;

class Plugin {
 public:
  // Loads a private copy of the library, so that its global state (the message
  // log, the random generator, the info records) starts fresh for this test.
  explicit Plugin(const std::string& path);

  shell::Word call(uint32_t code, shell::Word input, void* instance = nullptr) const;
  shell::Word callPointer(uint32_t code, const void* input, void* instance = nullptr) const;
  shell::Word callNumber(uint32_t code, uint32_t number, void* instance = nullptr) const;

  const shell::PlugInfoStruct* info() const;
  const shell::PlugExtendedInfoStruct* extendedInfo() const;
  uint32_t parameterCount() const;
  std::string parameterName(uint32_t index) const;
  float parameterDefault(uint32_t index) const;
  uint32_t capability(uint32_t index) const;

  void* instantiate(uint32_t width, uint32_t height, uint32_t bitDepth, uint32_t orientation = 1) const;
  uint32_t deInstantiate(void* instance) const;
  uint32_t setParameter(void* instance, uint32_t index, float value) const;
  float parameter(void* instance, uint32_t index) const;
  std::string parameterDisplay(void* instance, uint32_t index) const;  // all 16 bytes
  int parameterIndex(const std::string& name) const;                    // -1 when absent
  uint32_t processFrame(void* instance, uint8_t* frame) const;
  uint32_t processFrameCopy(void* instance, const std::vector<uint8_t*>& inputs, uint8_t* output) const;

 private:
  shell::PlugMainFunction plugMain_ = nullptr;
};

// Redirects standard error (file descriptor 2) into a temporary file until
// finish() or destruction.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string finish();

 private:
  int savedFd_ = -1;
  int fileFd_ = -1;
  bool active_ = false;
  std::string text_;
};

// Splits "caption: text" lines as the message function writes them.
std::vector<std::pair<std::string, std::string>> parseMessages(const std::string& stderrText);

}  // namespace testhost
