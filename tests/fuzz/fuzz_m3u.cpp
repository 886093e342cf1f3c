// The playlist reader on arbitrary bytes: never a crash, every line it keeps obeys the line
// rules, and what the writer makes of them reads back to the same lines.
#include "FuzzSeeds.h"
#include "M3u.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TM3uRead r = ReadM3u(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& l : r.Lines) KvFuzzCheck(!l.empty() && M3uLineValid(l));
  const TM3uRead back = ReadM3u(WriteM3u(r.Lines));
  KvFuzzCheck(back.Lines == r.Lines);
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  return {bytes("/music/a.mp3\r\n/music/b.mp3\r\n"), bytes("/m/caf\xE9.mp3\n\n/x.mp3"),
          bytes("/m/caf\xC3\xA9.mp3\r\n/m/a?.mp3\r\n"), bytes(std::string(300, 'a') + "\n"),
          KvFuzzHex("2f61c30d0a")};
}
