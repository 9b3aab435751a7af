#include "platform/message.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The last message, to know a repeat, in a fixed array: a message allocates
// nothing, so it cannot fail for memory nor throw. A text longer than the
// array is never taken for a repeat (every text of ours is far shorter).
struct Kept {
  static constexpr std::size_t kBytes = 512;
  std::size_t length = 0;
  bool whole = false;  // false: too long to keep, or nothing kept yet
  char bytes[kBytes] = {};

  bool holds(std::string_view s) const {
    return whole && s.size() == length && std::memcmp(bytes, s.data(), length) == 0;
  }

  void keep(std::string_view s) {
    whole = s.size() <= kBytes;
    length = whole ? s.size() : 0;
    std::memcpy(bytes, s.data(), length);
  }
};

struct MessageLog {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  MessageRecorder* recorder = nullptr;
  Kept lastCaption;
  Kept lastText;
  unsigned long repeats = 0;

  void flushRepeats() {
    if (repeats > 0) {
      std::fprintf(stderr, "(previous message repeated %lu more time%s)\n", repeats, repeats == 1 ? "" : "s");
      repeats = 0;
    }
  }

  ~MessageLog() {
    // At exit: a thread still writing a message keeps its count.
    if (pthread_mutex_trylock(&mutex) != 0) return;
    flushRepeats();
    pthread_mutex_unlock(&mutex);
  }
};

// Constant-initialised: no guard for a thread to wait on.
constinit MessageLog gLog;

// A child of fork has only the thread that forked: a message another thread
// was writing leaves the lock held and the last message half kept. The
// child starts with a free lock and no last message.
pthread_once_t gForkHandlerRegistration = PTHREAD_ONCE_INIT;

void startAfresh() {
  pthread_mutex_init(&gLog.mutex, nullptr);
  gLog.lastCaption = Kept{};
  gLog.repeats = 0;
}

class Locked {
 public:
  Locked() {
    pthread_once(&gForkHandlerRegistration, [] { pthread_atfork(nullptr, nullptr, startAfresh); });
    pthread_mutex_lock(&gLog.mutex);
  }
  ~Locked() { pthread_mutex_unlock(&gLog.mutex); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

}  // namespace

void showMessage(std::string_view caption, std::string_view text) noexcept {
  const Locked lock;
  MessageLog& l = gLog;
  if (l.recorder != nullptr) {
    try {
      l.recorder->messages_.emplace_back(std::string(caption), std::string(text));
    } catch (...) {
      // A message that cannot be recorded must not take the host down.
    }
    return;
  }
  if (l.lastCaption.holds(caption) && l.lastText.holds(text)) {
    ++l.repeats;
    return;
  }
  l.flushRepeats();
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(), static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);
  l.lastCaption.keep(caption);
  l.lastText.keep(text);
}

MessageRecorder::MessageRecorder() {
  const Locked lock;
  previous_ = gLog.recorder;
  gLog.recorder = this;
}

MessageRecorder::~MessageRecorder() {
  const Locked lock;
  gLog.recorder = previous_;
}

}  // namespace platform
