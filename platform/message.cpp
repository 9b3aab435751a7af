#include "platform/message.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

// What the log keeps of the last message to know a repeat: its length, a hash
// of the whole and its first bytes. Fixed arrays: a message allocates
// nothing, so it cannot fail for memory nor throw.
struct Kept {
  static constexpr std::size_t kBytes = 512;
  std::size_t length = 0;
  uint64_t hash = 0;
  char bytes[kBytes] = {};

  static uint64_t hashOf(std::string_view s) {
    uint64_t h = 14695981039346656037u;  // FNV-1a
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return h;
  }

  bool holds(std::string_view s) const {
    return s.size() == length && hashOf(s) == hash &&
           std::memcmp(bytes, s.data(), std::min(length, kBytes)) == 0;
  }

  void keep(std::string_view s) {
    length = s.size();
    hash = hashOf(s);
    std::memcpy(bytes, s.data(), std::min(length, kBytes));
  }
};

struct MessageLog {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  MessageRecorder* recorder = nullptr;
  Kept lastCaption;
  Kept lastText;
  bool hasLast = false;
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
pthread_once_t gForkHandler = PTHREAD_ONCE_INIT;

void startAfresh() {
  pthread_mutex_init(&gLog.mutex, nullptr);
  gLog.hasLast = false;
  gLog.repeats = 0;
}

class Locked {
 public:
  Locked() {
    pthread_once(&gForkHandler, [] { pthread_atfork(nullptr, nullptr, startAfresh); });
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
  if (l.hasLast && l.lastCaption.holds(caption) && l.lastText.holds(text)) {
    ++l.repeats;
    return;
  }
  l.flushRepeats();
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(), static_cast<int>(text.size()),
               text.data());
  std::fflush(stderr);
  l.lastCaption.keep(caption);
  l.lastText.keep(text);
  l.hasLast = true;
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
