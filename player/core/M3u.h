// Playlist files (.m3u): one path per line, no header or comment lines. Lines end in CR LF or
// LF; each is read as UTF-8, or as Latin-1 when it is not valid UTF-8. Written as UTF-8 with
// CR LF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kM3uMaxLineChars = 255;

// A path line is refused when it is longer than 255 characters or holds a code 0..31 or one
// of " * < > ? |. Folder separators and characters beyond ASCII are fine.
bool M3uLineValid(std::string_view Utf8Line);

enum class TM3uStop { End, EmptyLine, Invalid };

struct TM3uRead {
  std::vector<std::string> Lines;  // UTF-8, in file order, up to where reading stopped
  TM3uStop Stop = TM3uStop::End;
};

// Reads lines until the end, the first empty line or the first invalid one (which is not
// included).
TM3uRead ReadM3u(std::string_view Bytes);

// One line of the file as UTF-8 (Latin-1 when not valid UTF-8), without its line end.
std::string M3uLineText(std::string_view RawLine);

// The file's bytes for these UTF-8 lines.
std::string WriteM3u(const std::vector<std::string>& Lines);
