// The registry's in-memory tree and its text form: the registry-export format
// ("REGEDIT4" header, [key] lines, "name"="text", dword:, hex:, hex(N):), written in UTF-8;
// read in UTF-8, or in UTF-16 of either byte order when the text starts with its mark.
// Names compare case-insensitively (ASCII) and keep the case they were first written in.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvreg {

// Value types as the registry numbers them.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// One value. For the string types (REG_SZ, REG_EXPAND_SZ) `data` is the UTF-8 text
// without a terminator; for every other type the raw bytes (a DWORD little-endian).
struct RegValue {
  std::string name;  // "" is the key's default value
  std::uint32_t type = kRegSz;
  std::string data;

  bool IsString() const { return type == kRegSz || type == kRegExpandSz; }
};

RegValue MakeStringValue(std::string name, std::string_view text);
RegValue MakeDwordValue(std::string name, std::uint32_t v);
RegValue MakeBinaryValue(std::string name, const void* bytes, std::size_t size);

// The folded form two names are compared and sorted by (ASCII upper case, as the
// registry sorts its subkeys).
std::string FoldName(std::string_view name);
bool SameName(std::string_view a, std::string_view b);

struct RegKey {
  std::string name;
  std::vector<RegValue> values;                            // in the order first written
  std::map<std::string, std::unique_ptr<RegKey>> subkeys;  // by folded name

  RegValue* FindValue(std::string_view valueName);
  const RegValue* FindValue(std::string_view valueName) const;
  // Replaces the data of a value of that name (its spelling kept) or appends it.
  void SetValue(const RegValue& v);
  bool DeleteValue(std::string_view valueName);
  RegKey* FindSubkey(std::string_view keyName) const;
  RegKey& Subkey(std::string_view keyName);  // created when missing
  RegKey* Find(const std::vector<std::string>& path);
  RegKey& Make(const std::vector<std::string>& path);
};

// Keys nest at most this deep, as in the registry (it also bounds recursion over the tree).
constexpr std::size_t kMaxKeyDepth = 512;

// A key or value name the file can hold: no control characters (a line break would
// end the line); key names also no "\" and not empty.
bool ValidValueName(std::string_view name);
// Valid UTF-8 without control characters: text the file holds, and a message shows, as it is.
bool IsPlainText(std::string_view s);
bool ValidKeyName(std::string_view name);

// Reads the file text into `root` (the HKEY_CURRENT_USER key, expected empty). False,
// with a reason, for anything not in the format; nothing in the text can crash it.
bool ParseRegFile(std::string_view text, RegKey& root, std::string* error);

// A line a reading skipped: its number (from 1), its text and why it was skipped.
struct RegParseProblem {
  std::size_t line = 0;
  std::string text;
  std::string why;
};

// Reads every line that is in the format into `root`, as an import does, skipping the others
// (and the values under a skipped key line). False when a line was skipped; `problem` then
// describes the first.
bool ParseRegFileKeeping(std::string_view text, RegKey& root, RegParseProblem* problem);

// The file text of a whole tree: every key in sorted order (the root only when it
// holds values), each followed by a blank line.
std::string FormatRegFile(const RegKey& root);

// UTF-8 <-> UTF-16LE. Bytes that are not valid UTF-8 are taken as Latin-1, one each;
// unpaired surrogates become U+FFFD.
std::string Utf8ToUtf16le(std::string_view text);
std::string Utf16leToUtf8(std::string_view bytes);

}  // namespace kvreg
