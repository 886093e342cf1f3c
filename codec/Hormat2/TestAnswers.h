// Answers for the encoder's questions when HORMAT2_TEST_ANSWERS is set (tests only): the library
// is loaded with dlopen, so its dialogs cannot be reached by a test driver. One "key=value" per
// line: source, dest (file dialog answers; missing means the dialog was cancelled), vbr (0/1),
// bitrate, quality, channels (joint/stereo/mono), action (encode, cancel, cancel-during), log (a
// file that receives the text of each message box instead of showing it).
#pragma once

#include <optional>
#include <string>

namespace hormat2 {

struct TestAnswers {
  std::optional<std::string> Source, Dest;
  std::optional<bool> Vbr;
  std::optional<int> BitRate, Quality, Channels;
  std::string Action = "encode";
  std::string Log;
};

// The answers, or nothing when the variable is unset.
std::optional<TestAnswers> ReadTestAnswers();

}  // namespace hormat2
