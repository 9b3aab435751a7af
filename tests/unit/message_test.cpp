/*
 * Checks platform::showMessage two ways: a MessageRecorder made before the calls keeps every title
 * and text pair in call order, repeats included, while standard error prints "title: text" once
 * per run of identical messages followed by a count of the repeats.
 */
#include <gtest/gtest.h>

#include "platform/message.h"
#include "tests/host/plugin_host.h"

namespace {

using Entry = platform::MessageRecorder::Entry;

TEST(Message, RecorderKeepsEveryMessageInOrder) {
  platform::MessageRecorder recorder;
  platform::showMessage("Error", "first");
  platform::showMessage("Error", "first");
  platform::showMessage("processFrame Error.", "second");
  const std::vector<Entry> expected = {{"Error", "first"}, {"Error", "first"}, {"processFrame Error.", "second"}};
  EXPECT_EQ(recorder.messages(), expected);
}

TEST(Message, StandardErrorCollapsesRepeats) {
  testhost::StderrCapture capture;
  // A message no other test shows, so no earlier test's last message counts as a repeat.
  platform::showMessage("Reset", "a message no other test shows");
  platform::showMessage("Error", "No valid input data present");
  platform::showMessage("Error", "No valid input data present");
  platform::showMessage("Error", "No valid input data present");
  // One repeat gives the singular "time"; the colon inside the text is printed as it stands.
  platform::showMessage("Other", "text: with a colon");
  platform::showMessage("Other", "text: with a colon");
  // A different message ends the run of repeats, so the count line for "Other" appears before it.
  platform::showMessage("Last", "x");
  EXPECT_EQ(capture.finish(),
            "Reset: a message no other test shows\n"
            "Error: No valid input data present\n"
            "(previous message repeated 2 more times)\n"
            "Other: text: with a colon\n"
            "(previous message repeated 1 more time)\n"
            "Last: x\n");
}

}  // namespace
