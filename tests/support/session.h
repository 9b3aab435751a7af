#pragma once
// One instance of a built deliverable, driven through plugMain as a host
// drives it, and the checks every deliverable's frames go through alike.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/host/plugin_host.h"
#include "tests/support/parameter_sets.h"

namespace testsupport {

using Frame = std::vector<uint8_t>;

// One instance at one frame size; a copy of the library of its own.
struct Session {
  Session(const std::string& path, int width, int height, int bytesPerPixel, uint32_t orientation = 1);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void set(const char* name, float value);
  void set(const Changes& changes);
  Frame process(Frame frame);
  std::size_t bytes() const { return std::size_t(w) * std::size_t(h) * std::size_t(bpp); }

  testhost::Plugin plugin;
  void* inst = nullptr;
  int w, h, bpp;
};

// Bytes that change from byte to byte and with the seed.
Frame noise(std::size_t bytes, int seed);

// One frame of noise a step, each after the step's changes; every step
// `framesPerStep` frames long.
std::vector<Frame> runSteps(Session& session, const std::vector<Changes>& steps, int framesPerStep = 1);

// The same outputs from a run at one thread and at eight: a frame split
// among a team must not depend on how it is split.
void expectSameBytesAtOneAndEightThreads(const std::function<std::vector<Frame>()>& run);

// Code 16 reads only the instance's own frame set: a null word shows its
// message, another word is refused without being read, and neither moves
// `refused` on from `fresh`, set alike.
void expectRefusedFrameSetsChangeNothing(Session& refused, Session& fresh);

struct Size {
  int w, h;
};

// Each size at 3 and 4 bytes a pixel through both wrappers, one frame of
// noise a step, with guard bytes around the host's frames: the sanitizer
// build checks every access.
void expectCleanRuns(const std::string& path, std::initializer_list<Size> sizes, const std::vector<Changes>& steps);

}  // namespace testsupport
