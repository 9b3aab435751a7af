#include "platform/message.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {

struct MessageLog {
  std::mutex mutex;
  MessageRecorder* recorder = nullptr;
  std::string lastCaption;
  std::string lastText;
  bool hasLast = false;
  unsigned long repeats = 0;

  void flushRepeats() {
    if (repeats > 0) {
      std::fprintf(stderr, "(previous message repeated %lu more time%s)\n", repeats,
                   repeats == 1 ? "" : "s");
      repeats = 0;
    }
  }

  ~MessageLog() {
    std::lock_guard<std::mutex> lock(mutex);
    flushRepeats();
  }
};

MessageLog& log() {
  static MessageLog instance;
  return instance;
}

}  // namespace

void showMessage(std::string_view caption, std::string_view text) noexcept {
  try {
    MessageLog& l = log();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.recorder != nullptr) {
      l.recorder->messages_.emplace_back(std::string(caption), std::string(text));
      return;
    }
    if (l.hasLast && caption == l.lastCaption && text == l.lastText) {
      ++l.repeats;
      return;
    }
    l.flushRepeats();
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    l.lastCaption.assign(caption);
    l.lastText.assign(text);
    l.hasLast = true;
  } catch (...) {
    // A message that cannot be shown must not take the host down.
  }
}

MessageRecorder::MessageRecorder() {
  MessageLog& l = log();
  std::lock_guard<std::mutex> lock(l.mutex);
  previous_ = l.recorder;
  l.recorder = this;
}

MessageRecorder::~MessageRecorder() {
  MessageLog& l = log();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.recorder = previous_;
}

}  // namespace platform
