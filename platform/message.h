#pragma once
// Our stand-in for the modal message box: one line "caption: text" on standard
// error. It never blocks and never throws; repeats of the same message are
// counted instead of printed. Call it from the calling thread only, never from
// inside a parallel loop.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

void showMessage(std::string_view caption, std::string_view text) noexcept;

// Replaces standard error for the lifetime of the object (unit tests).
// Recorders nest; the innermost one receives the messages.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  using Entry = std::pair<std::string, std::string>;  // caption, text
  const std::vector<Entry>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  friend void showMessage(std::string_view, std::string_view) noexcept;
  std::vector<Entry> messages_;
  MessageRecorder* previous_;
};

}  // namespace platform
