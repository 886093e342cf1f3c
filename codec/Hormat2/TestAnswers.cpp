/*
 * Turns the newline-separated key=value lines of HORMAT2_TEST_ANSWERS into a TestAnswers record;
 * keys that are never named stay unset.
 */
#include "TestAnswers.h"

#include <cstdlib>
#include <sstream>

namespace hormat2 {

std::optional<TestAnswers> ReadTestAnswers() {
  const char* env = std::getenv("HORMAT2_TEST_ANSWERS");
  if (env == nullptr) return std::nullopt;
  TestAnswers a;
  std::istringstream in(env);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    // Lines without '=' are skipped. The value is everything after the first '=', so "log=a=b"
    // gives "a=b", and a later duplicate key wins.
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    // atoi turns a non-number into 0; for channels, mono maps to 2, stereo to 1, anything else to
    // 0.
    if (key == "source")
      a.Source = value;
    else if (key == "dest")
      a.Dest = value;
    else if (key == "vbr")
      a.Vbr = value == "1";
    else if (key == "bitrate")
      a.BitRate = std::atoi(value.c_str());
    else if (key == "quality")
      a.Quality = std::atoi(value.c_str());
    else if (key == "channels")
      a.Channels = value == "mono" ? 2 : value == "stereo" ? 1 : 0;
    else if (key == "action")
      a.Action = value;
    else if (key == "log")
      a.Log = value;
  }
  return a;
}

}  // namespace hormat2
