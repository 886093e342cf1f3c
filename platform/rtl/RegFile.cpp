/*
 * Reads and writes the text form of registry exports for a tree of RegKey rooted at
 * HKEY_CURRENT_USER. FormatRegFile walks the tree through FormatKey and FormatValue: plain strings
 * are written quoted, four-byte dwords as eight hex digits, and everything else as wrapped hex
 * lists. ParseRegFile and ParseRegFileKeeping share ParseLines. It drops a UTF-16 or UTF-8 mark,
 * splits and trims lines, and joins continued hex lines. Key lines go to ParseKeyLine, which sets
 * the current key, and value lines go to ParseValueLine, which stores into it. Names match
 * ASCII-case-insensitively: subkeys are stored under their folded name, and values are matched
 * with SameName.
 */
#include "RegFile.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace kvreg {

namespace {

constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
constexpr std::size_t kMaxLineWidth = 78;  // hex lines are wrapped before this, as an export does

// Only a–z change, so bytes of UTF-8 sequences (0x80 and up) pass through and folding never splits
// a character.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Tests single bytes, so UTF-8 lead and continuation bytes never count as control characters.
bool HasControlChar(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when it is not valid.
std::size_t Utf8Sequence(std::string_view s, std::size_t i, std::uint32_t& cp) {
  // Needs i < s.size() for b(0); later bytes are read only after the length check below. The cast
  // makes bytes of 0x80 and up compare as the bit patterns tested.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t len;
  std::uint32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    // min is the smallest code point needing this length: C0 80 decodes to 0, below 0x80, an
    // overlong form rejected further down.
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of s, such as E2 82 as the last two bytes, is invalid.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    // Example E2 82 AC: cp starts at 0x2, becomes 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Also rejects values past U+10FFFF and the surrogate range, which UTF-8 may not encode.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// True for an empty string.
bool ValidUtf8(std::string_view s) {
  std::uint32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8Sequence(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Shortest encoding of cp; its only caller passes at most 0x10FFFF, which the four-byte form
// holds.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One UTF-16 code unit, low byte first; only the low 16 bits are written.
void AppendUnit(std::string& out, std::uint32_t u) {
  out += static_cast<char>(u & 0xFF);
  out += static_cast<char>((u >> 8) & 0xFF);
}

// Escapes exactly the two characters Reader::Quoted undoes, so writing and reading give back the
// same text.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// line holds what is already on the current output line (name and type prefix) and is extended in
// place. Each byte becomes two lowercase digits, with a comma unless it is the last. The first
// byte always joins the prefix line however long it is. Empty bytes give just the prefix and a
// newline.
void AppendHexList(std::string& line, std::string_view bytes, std::string& out) {
  static const char* const kDigits = "0123456789abcdef";
  bool firstOnLine = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::string token{kDigits[b >> 4], kDigits[b & 15]};
    if (i + 1 < bytes.size()) token += ',';
    // The width counts the comma: a 76-character line and the token "ab," make 79 > 78, so a
    // backslash break comes first. The comma stays before it, which ByteList accepts as a trailing
    // comma.
    if (!firstOnLine && line.size() + token.size() > kMaxLineWidth) {
      out += line + "\\\n";
      line = "  ";
    }
    line += token;
    firstOnLine = false;
  }
  out += line + "\n";
}

// An empty name is the default value, written @. A kRegSz that is not plain text, or a kRegDword
// whose data is not exactly four bytes, falls through to the hex(type): form.
void FormatValue(const RegValue& v, std::string& out) {
  std::string line = v.name.empty() ? std::string("@") : Quote(v.name);
  line += '=';
  if (v.type == kRegSz && IsPlainText(v.data)) {
    out += line + Quote(v.data) + "\n";
  } else if (v.type == kRegDword && v.data.size() == 4) {
    std::uint32_t d = 0;
    // Data is little-endian: bytes 78 56 34 12 give d = 0x12345678, written dword:12345678.
    for (int k = 3; k >= 0; --k)
      d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(k)]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", d);
    out += line + "dword:" + buf + "\n";
  } else if (v.type == kRegBinary) {
    line += "hex:";
    AppendHexList(line, v.data, out);
  } else {
    char buf[24];
    // The type is printed in hex, so type 7 gives hex(7):, which ParseValueLine reads back with
    // HexNumber.
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    line += buf;
    // A string as the registry holds it: UTF-16LE with its terminating zero.
    AppendHexList(line, v.IsString() ? Utf8ToUtf16le(v.data) + std::string(2, '\0') : v.data, out);
  }
}

// The root's header is written only when it holds values, so an empty tree formats as the header
// and a blank line. Paths use each subkey's own spelling, not its folded map key.
void FormatKey(const RegKey& key, const std::string& path, bool isRoot, std::string& out) {
  if (!isRoot || !key.values.empty()) {
    out += "[" + path + "]\n";
    for (const auto& v : key.values) FormatValue(v, out);
    out += "\n";
  }
  for (const auto& [folded, sub] : key.subkeys) FormatKey(*sub, path + "\\" + sub->name, false, out);
}

// ---- reading ----

struct Reader {
  // One value line being read; pos is the cursor, and each method moves it past what it accepts.
  std::string_view s;
  std::size_t pos = 0;
  // Only the first failure is kept, so a later check's message cannot hide the first cause.
  std::string error;

  // Always false, so callers can write return Fail(...) or ok = r.Fail(...).
  bool Fail(std::string why) {
    if (error.empty()) error = std::move(why);
    return false;
  }
  bool AtEnd() const { return pos >= s.size(); }
  void SkipBlanks() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  }

  // A quoted text with the two escapes; any other backslash stands for itself.
  bool Quoted(std::string& out) {
    if (AtEnd() || s[pos] != '"') return Fail("quote expected");
    ++pos;
    while (pos < s.size()) {
      const char c = s[pos++];
      if (c == '"') return true;
      // A backslash before any other character, or at the end of the line, stays literal: a\nb
      // reads as a, backslash, n, b.
      if (c == '\\' && pos < s.size() && (s[pos] == '\\' || s[pos] == '"')) {
        out += s[pos++];
      } else {
        out += c;
      }
    }
    return Fail("unterminated quote");
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // A digit beyond maxDigits fails instead of ending the number, so 1ff as a byte is an error.
  // Eight digits fit a uint32 exactly, so v cannot overflow. Zero digits also fail.
  bool HexNumber(std::size_t maxDigits, std::uint32_t& v) {
    std::size_t n = 0;
    v = 0;
    while (pos < s.size() && HexDigit(s[pos]) >= 0) {
      if (++n > maxDigits) return Fail("number too long");
      v = (v << 4) | static_cast<std::uint32_t>(HexDigit(s[pos++]));
    }
    return n > 0 || Fail("hex digits expected");
  }

  // "01,02,ff" with blanks allowed around the commas; may be empty.
  bool ByteList(std::string& out) {
    // Each item is one or two digits, so 1 reads as 01. The list must run to the end of the line,
    // so no Rest call is needed.
    SkipBlanks();
    if (AtEnd()) return true;
    for (;;) {
      std::uint32_t b;
      if (!HexNumber(2, b)) return false;
      out += static_cast<char>(b);
      SkipBlanks();
      if (AtEnd()) return true;
      if (s[pos] != ',') return Fail("comma expected");
      ++pos;
      SkipBlanks();
      if (AtEnd()) return true;  // a trailing comma, as before a line break
    }
  }

  // Only blanks may follow a value.
  bool Rest() {
    SkipBlanks();
    return AtEnd() || Fail("unexpected text after value");
  }
};

// ASCII case-insensitive, so DWORD: and hkey_current_user match.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (UpperAscii(s[i]) != UpperAscii(prefix[i])) return false;
  return true;
}

// The caller ensures the line starts with '['. The root name alone would also match
// HKEY_CURRENT_USERX, hence the backslash check after it. A deletion line such as
// [-HKEY_CURRENT_USER\X] fails the prefix test. An empty part, from a doubled or trailing
// backslash, fails ValidKeyName. At most kMaxKeyDepth parts are accepted. Example:
// [HKEY_CURRENT_USER\Software\App] gives parts Software, App.
bool ParseKeyLine(std::string_view line, RegKey& root, RegKey*& current, std::string& error) {
  if (line.size() < 2 || line.back() != ']') return (error = "unterminated key line", false);
  std::string_view path = line.substr(1, line.size() - 2);
  if (!StartsWithNoCase(path, kRootName)) return (error = "key outside HKEY_CURRENT_USER", false);
  path.remove_prefix(kRootName.size());
  std::vector<std::string> parts;
  if (!path.empty()) {
    if (path[0] != '\\') return (error = "key outside HKEY_CURRENT_USER", false);
    path.remove_prefix(1);
    for (;;) {
      const std::size_t cut = path.find('\\');
      const std::string_view part = path.substr(0, cut);
      if (!ValidKeyName(part)) return (error = "bad key name", false);
      if (parts.size() >= kMaxKeyDepth) return (error = "key nested too deep", false);
      parts.emplace_back(part);
      if (cut == std::string_view::npos) break;
      path.remove_prefix(cut + 1);
    }
  }
  // Made only once the whole line is good: a skipped line leaves no keys behind.
  current = &root.Make(parts);
  return true;
}

// The caller ensures the line starts with " or @, so line[0] exists. The value is stored only when
// the whole line parses, replacing any value whose name matches in any case.
bool ParseValueLine(std::string_view line, RegKey* current, std::string& error) {
  if (!current) return (error = "value before any key", false);
  Reader r{line, 0, {}};
  RegValue v;
  // @ is the default value, kept as the empty name.
  if (line[0] == '@') {
    r.pos = 1;
  } else if (!r.Quoted(v.name)) {
    error = r.error;
    return false;
  }
  r.SkipBlanks();
  if (r.AtEnd() || line[r.pos] != '=') return (error = "'=' expected", false);
  ++r.pos;
  r.SkipBlanks();
  const std::string_view rest = line.substr(r.pos);
  bool ok;
  if (!rest.empty() && rest[0] == '"') {
    std::string text;
    // v is built even when parsing failed, but it is stored only when ok. The round trip turns
    // bytes that are not UTF-8 into Latin-1 characters: a lone E9 is stored as C3 A9.
    ok = r.Quoted(text) && r.Rest();
    // Held as the writer would give it back: valid UTF-8, ending at a zero.
    v = MakeStringValue(std::move(v.name), Utf16leToUtf8(Utf8ToUtf16le(text)));
  } else if (StartsWithNoCase(rest, "dword:")) {
    // Skips dword: in any case; the digits must follow the colon directly. Fewer than eight are
    // allowed: dword:a gives 10.
    r.pos += 6;
    std::uint32_t d;
    ok = r.HexNumber(8, d) && r.Rest();
    v = MakeDwordValue(std::move(v.name), d);
  } else if (StartsWithNoCase(rest, "hex:")) {
    r.pos += 4;
    // The byte list must reach the end of the line; a continued list was joined into one line
    // earlier.
    v.type = kRegBinary;
    ok = r.ByteList(v.data);
  } else if (StartsWithNoCase(rest, "hex(")) {
    r.pos += 4;
    // The type is read straight into v.type: hex(7): gives type 7.
    ok = r.HexNumber(8, v.type);
    if (ok && (r.AtEnd() || line.substr(r.pos, 2) != "):")) ok = r.Fail("'):' expected");
    if (ok) {
      r.pos += 2;
      ok = r.ByteList(v.data);
    }
    // String types hold UTF-16LE bytes. They are decoded and cut at the first zero, which drops
    // the terminator FormatValue appends.
    if (ok && v.IsString()) {
      std::string text = Utf16leToUtf8(v.data);
      const std::size_t nul = text.find('\0');  // the string ends at its terminator
      if (nul != std::string::npos) text.resize(nul);
      v.data = std::move(text);
    }
  } else {
    // Any other form, such as ="-" for a deletion, fails here.
    ok = r.Fail("unknown value type");
  }
  if (!ok) {
    error = r.error;
    return false;
  }
  current->SetValue(v);
  return true;
}

// Strips '\r' too, so CRLF files read like LF files.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

// "ab\0cd" is stored as "ab".
RegValue MakeStringValue(std::string name, std::string_view text) {
  RegValue v{std::move(name), kRegSz, std::string(text)};
  const std::size_t nul = v.data.find('\0');  // a string ends at its first zero, as the registry stores it
  if (nul != std::string::npos) v.data.resize(nul);
  return v;
}

// Little-endian: 0x12345678 gives bytes 78 56 34 12, the order FormatValue reads.
RegValue MakeDwordValue(std::string name, std::uint32_t d) {
  std::string bytes;
  for (int k = 0; k < 4; ++k) bytes += static_cast<char>((d >> (8 * k)) & 0xFF);
  return RegValue{std::move(name), kRegDword, std::move(bytes)};
}

// A size of zero never reads bytes, so bytes may then be null.
RegValue MakeBinaryValue(std::string name, const void* bytes, std::size_t size) {
  return RegValue{std::move(name), kRegBinary,
                  size ? std::string(static_cast<const char*>(bytes), size) : std::string()};
}

// The key subkeys are stored under, so names differing only in ASCII case share one slot.
std::string FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Linear search returning the first case-insensitive match.
RegValue* RegKey::FindValue(std::string_view valueName) {
  for (auto& v : values)
    if (SameName(v.name, valueName)) return &v;
  return nullptr;
}

const RegValue* RegKey::FindValue(std::string_view valueName) const {
  // The non-const overload does not modify the key, so casting const away only reuses its search.
  return const_cast<RegKey*>(this)->FindValue(valueName);
}

// Keeps the stored name's spelling and position and replaces only type and data: setting PATH over
// Path keeps Path.
void RegKey::SetValue(const RegValue& v) {
  if (RegValue* old = FindValue(v.name)) {
    old->type = v.type;
    old->data = v.data;
  } else {
    values.push_back(v);
  }
}

// Removes the first match only; false when no name matches.
bool RegKey::DeleteValue(std::string_view valueName) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (SameName(it->name, valueName)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

RegKey* RegKey::FindSubkey(std::string_view keyName) const {
  const auto it = subkeys.find(FoldName(keyName));
  return it == subkeys.end() ? nullptr : it->second.get();
}

// Creates an empty key when missing; an existing key keeps its first spelling, so asking for
// software after Software returns the key named Software.
RegKey& RegKey::Subkey(std::string_view keyName) {
  auto& slot = subkeys[FoldName(keyName)];
  if (!slot) {
    slot = std::make_unique<RegKey>();
    slot->name = std::string(keyName);
  }
  return *slot;
}

// Null at the first missing part; an empty path gives this key.
RegKey* RegKey::Find(const std::vector<std::string>& path) {
  RegKey* key = this;
  for (const auto& part : path)
    if (!(key = key->FindSubkey(part))) return nullptr;
  return key;
}

// Creates every missing part. Keys are held through unique_ptr, so the returned reference stays
// valid when more subkeys are added.
RegKey& RegKey::Make(const std::vector<std::string>& path) {
  RegKey* key = this;
  for (const auto& part : path) key = &key->Subkey(part);
  return *key;
}

bool ValidValueName(std::string_view name) { return !HasControlChar(name); }

// Exactly what FormatValue writes in quotes and reads back unchanged.
bool IsPlainText(std::string_view s) { return !HasControlChar(s) && ValidUtf8(s); }

// No backslash, since it separates the parts of a key path.
bool ValidKeyName(std::string_view name) {
  return !name.empty() && !HasControlChar(name) && name.find('\\') == std::string_view::npos;
}

namespace {

// A text that starts with a UTF-16 byte-order mark (the encoding exports use on their home
// system), either byte order, as UTF-8 without the mark.
bool DecodeUtf16(std::string_view text, std::string& out) {
  // A big-endian text has each byte pair swapped to little-endian before decoding; an odd last
  // byte is dropped by Utf16leToUtf8.
  const bool le = text.substr(0, 2) == "\xFF\xFE";
  if (!le && text.substr(0, 2) != "\xFE\xFF") return false;
  std::string units(text.substr(2));
  if (!le)
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
  out = Utf16leToUtf8(units);
  return true;
}

// Strict: the first line not in the format ends the read. Keeping: that line is skipped (the
// values after a skipped key line with it, having no key to go to) and the read goes on.
bool ParseLines(std::string_view text, RegKey& root, bool keeping, RegParseProblem& first) {
  // decoded must outlive text, which views it after the next line.
  std::string decoded;
  if (DecodeUtf16(text, decoded)) text = decoded;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool headerSeen = false;
  bool clean = true;
  RegKey* current = nullptr;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  // Returns one line without '\n', trailing blanks or CR, and numbers lines from 1. A last line
  // without a newline still counts.
  const auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = TrimRight(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    return true;
  };
  // first keeps only the earliest problem; clean records whether there was any.
  const auto problem = [&](std::size_t at, std::string_view line, std::string why) {
    if (clean) first = RegParseProblem{at, std::string(line), std::move(why)};
    clean = false;
  };
  std::string_view raw;
  while (nextLine(raw)) {
    std::string_view line = TrimLeft(raw);
    if (line.empty() || line[0] == ';') continue;
    // Comments and blank lines may precede the header. In keeping mode a line found instead of a
    // header is noted, then parsed as an ordinary line.
    if (!headerSeen) {
      headerSeen = true;
      if (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00") continue;
      problem(lineNo, line, "missing header");
      if (!keeping) break;
    }
    // Taken before joining, so a problem in a continued value reports its first line and text.
    const std::size_t at = lineNo;
    const std::string_view shown = line;
    std::string why;
    bool ok;
    if (line[0] == '[') {
      ok = ParseKeyLine(line, root, current, why);
      // Values after a bad key line then each fail with value before any key; keeping mode skips
      // them.
      if (!ok) current = nullptr;
    } else if (line[0] == '"' || line[0] == '@') {
      // A byte list goes on over following lines while a line ends with "\\".
      std::string joined;
      if (line.back() == '\\') {
        joined = std::string(line.substr(0, line.size() - 1));
        std::string_view more;
        bool cont = true;
        while (cont && nextLine(more)) {
          more = TrimLeft(more);
          cont = !more.empty() && more.back() == '\\';
          joined += cont ? more.substr(0, more.size() - 1) : more;
        }
        line = joined;
      }
      ok = ParseValueLine(line, current, why);
    } else {
      why = "unrecognised line";
      ok = false;
    }
    if (!ok) {
      problem(at, shown, std::move(why));
      if (!keeping) break;
    }
  }
  // Empty text, or text holding only comments, is a missing header, reported at the last line
  // number read.
  if (!headerSeen) problem(lineNo, {}, "missing header");
  // True only when no problem was found. Keys and values from good lines stay in root either way.
  return clean;
}

}  // namespace

// Stops at the first problem, leaving in root what was read before it; error becomes "line N:
// why".
bool ParseRegFile(std::string_view text, RegKey& root, std::string* error) {
  RegParseProblem first;
  if (ParseLines(text, root, false, first)) return true;
  if (error) *error = "line " + std::to_string(first.line) + ": " + first.why;
  return false;
}

bool ParseRegFileKeeping(std::string_view text, RegKey& root, RegParseProblem* problem) {
  RegParseProblem first;
  if (ParseLines(text, root, true, first)) return true;
  if (problem) *problem = std::move(first);
  return false;
}

// Always writes the REGEDIT4 header, then the tree from HKEY_CURRENT_USER down.
std::string FormatRegFile(const RegKey& root) {
  std::string out = "REGEDIT4\n\n";
  FormatKey(root, std::string(kRootName), true, out);
  return out;
}

std::string Utf8ToUtf16le(std::string_view text) {
  std::string out;
  std::uint32_t cp;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = Utf8Sequence(text, i, cp);
    if (n == 0) {
      cp = static_cast<unsigned char>(text[i]);  // not UTF-8: take the byte as Latin-1
      n = 1;
    }
    i += n;
    // Example U+1F600: 0xF600 remains, giving units 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      AppendUnit(out, 0xD800 + (cp >> 10));
      AppendUnit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      AppendUnit(out, cp);
    }
  }
  return out;
}

// A high surrogate pairs only with a low one right after it; any other surrogate becomes U+FFFD,
// so the output is valid UTF-8. Zero units become zero bytes, which callers cut at.
std::string Utf16leToUtf8(std::string_view bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;  // an odd last byte is no character
  const auto unit = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8);
  };
  for (std::size_t k = 0; k < units; ++k) {
    std::uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

}  // namespace kvreg
