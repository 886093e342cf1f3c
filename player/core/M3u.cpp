/*
 * Turns playlist bytes into checked UTF-8 path lines and back. ReadM3u splits on LF, drops one
 * trailing CR, decodes each line through M3uLineText and checks it with M3uLineValid. WriteM3u
 * joins lines with CR LF without checking them.
 */
#include "M3u.h"

#include "Id3v1.h"

std::string M3uLineText(std::string_view RawLine) {
  std::size_t i = 0;
  std::uint32_t cp = 0;
  while (i < RawLine.size()) {
    // One invalid sequence anywhere makes the whole line Latin-1, so a line never mixes the two
    // decodings.
    if (!NextUtf8(RawLine, i, cp)) return Latin1ToUtf8(RawLine);
  }
  return std::string(RawLine);
}

bool M3uLineValid(std::string_view Utf8Line) {
  std::size_t i = 0;
  std::size_t chars = 0;
  while (i < Utf8Line.size()) {
    std::uint32_t cp = 0;
    if (!NextUtf8(Utf8Line, i, cp)) return false;
    // Characters are counted before the code checks, so the 256th character fails even when it is
    // an allowed one.
    if (++chars > kM3uMaxLineChars) return false;
    if (cp < 32) return false;
    switch (cp) {
      case '"':
      case '*':
      case '<':
      case '>':
      case '?':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

TM3uRead ReadM3u(std::string_view Bytes) {
  TM3uRead out;
  std::size_t pos = 0;
  while (pos < Bytes.size()) {
    std::size_t end = Bytes.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? Bytes.size() : end + 1;
    if (end == std::string_view::npos) end = Bytes.size();
    std::string_view raw = Bytes.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // A final LF ends the loop with pos at the end, so it yields no empty line: "a\nb\n" reads two
    // lines with Stop End, while "a\n\nb" keeps only "a".
    if (raw.empty()) {
      out.Stop = TM3uStop::EmptyLine;
      return out;
    }
    std::string line = M3uLineText(raw);
    if (!M3uLineValid(line)) {
      out.Stop = TM3uStop::Invalid;
      return out;
    }
    out.Lines.push_back(std::move(line));
    pos = next;
  }
  return out;
}

std::string WriteM3u(const std::vector<std::string>& Lines) {
  std::string out;
  for (const std::string& l : Lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}
