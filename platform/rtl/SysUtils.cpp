// Strings, integers, files and time. Number-to-text and Format live in Format.cpp.
#include "SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "FalseWarnings.h"
#include "Thread.h"

// ---- strings ----

Integer Length(const String& S) { return static_cast<Integer>(S.size()); }

// 1-based: an Index below 1 counts as 1 and Count is cut at the end. Copy("hello", 2, 3) is "ell",
// Copy("hello", 4, 10) is "lo", and an Index past the end gives "".
String Copy(const String& S, Integer Index, Integer Count) {
  if (Index < 1) Index = 1;
  const auto len = static_cast<Int64>(S.size());
  if (Index > len || Count <= 0) return String();
  const Int64 n = std::min<Int64>(Count, len - Index + 1);
  return S.substr(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(n));
}

// 1-based position of the first match; 0 when absent or when SubStr is empty.
Integer Pos(const String& SubStr, const String& S) {
  if (SubStr.empty()) return 0;
  const auto p = S.find(SubStr);
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

// Index is clamped into 1..Length+1, so a too-large index appends.
void Insert(const String& Source, String& S, Integer Index) {
  if (Index < 1) Index = 1;
  const auto at = std::min<std::size_t>(static_cast<std::size_t>(Index - 1), S.size());
  S.insert(at, Source);
}

// An Index outside 1..Length or a non-positive Count leaves S unchanged; Count is cut at the end.
void Delete(String& S, Integer Index, Integer Count) {
  const auto len = static_cast<Int64>(S.size());
  if (Index < 1 || Index > len || Count <= 0) return;
  const Int64 n = std::min<Int64>(Count, len - Index + 1);
  S.erase(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(n));
}

// Every control byte counts as blank, not only space.
static bool SuIsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

String Trim(const String& S) { return TrimLeft(TrimRight(S)); }

String TrimLeft(const String& S) {
  std::size_t i = 0;
  while (i < S.size() && SuIsBlank(S[i])) ++i;
  return S.substr(i);
}

String TrimRight(const String& S) {
  std::size_t n = S.size();
  while (n > 0 && SuIsBlank(S[n - 1])) --n;
  return S.substr(0, n);
}

// ASCII letters only; AnsiUpperCase also handles the Latin-1 letters.
String UpperCase(const String& S) {
  String r = S;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

String LowerCase(const String& S) {
  String r = S;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Latin-1 letters are two-byte UTF-8 sequences C3 80..C3 BF: upper 80..9E (not 97),
// lower A0..BE (not B7); the case pair differs by 0x20 in the second byte.
static String SuAnsiCase(const String& S, bool Upper) {
  String r = Upper ? UpperCase(S) : LowerCase(S);
  // The ++i below skips the second byte, so it is never taken for a lead byte. For example é (C3
  // A9) becomes É (C3 89); ÿ (C3 BF) and ß (C3 9F) lie outside both ranges and stay as they are.
  for (std::size_t i = 0; i + 1 < r.size(); ++i) {
    if (static_cast<unsigned char>(r[i]) != 0xC3) continue;
    auto b = static_cast<unsigned char>(r[i + 1]);
    if (Upper && b >= 0xA0 && b <= 0xBE && b != 0xB7) r[i + 1] = static_cast<char>(b - 0x20);
    if (!Upper && b >= 0x80 && b <= 0x9E && b != 0x97) r[i + 1] = static_cast<char>(b + 0x20);
    ++i;
  }
  return r;
}

String AnsiUpperCase(const String& S) { return SuAnsiCase(S, true); }
String AnsiLowerCase(const String& S) { return SuAnsiCase(S, false); }

String StringOfChar(char Ch, Integer Count) {
  return Count > 0 ? String(static_cast<std::size_t>(Count), Ch) : String();
}

static Integer SuSign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// Byte-wise comparison, reduced to -1, 0 or 1 by SuSign.
Integer CompareStr(const String& S1, const String& S2) { return SuSign(S1.compare(S2)); }

// Folds only ASCII letters before comparing.
Integer CompareText(const String& S1, const String& S2) {
  return SuSign(LowerCase(S1).compare(LowerCase(S2)));
}

// As the system's collation: letters first by letter, and of two texts that differ only
// in case the one with the lower-case letter first.
Integer AnsiCompareStr(const String& S1, const String& S2) {
  // Example: "a" and "A" tie without case; CompareStr("a", "A") is 1 because 'a' > 'A', so the
  // result is -1 and "a" sorts first.
  const Integer c = AnsiCompareText(S1, S2);
  return c != 0 ? c : -CompareStr(S1, S2);
}

Integer AnsiCompareText(const String& S1, const String& S2) {
  return SuSign(AnsiLowerCase(S1).compare(AnsiLowerCase(S2)));
}

bool SameText(const String& S1, const String& S2) { return CompareText(S1, S2) == 0; }
bool AnsiSameText(const String& S1, const String& S2) { return AnsiCompareText(S1, S2) == 0; }

Integer LastDelimiter(const String& Delimiters, const String& S) {
  const auto p = S.find_last_of(Delimiters);
  return p == String::npos ? 0 : static_cast<Integer>(p + 1);
}

// Doubles each apostrophe: it's becomes 'it''s'.
String QuotedStr(const String& S) {
  String r = "'";
  for (char c : S) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

// Shows at most Max bytes, as hex and as text with unprintable bytes as '.', and marks a cut with
// "...": "AB\n" with Max 2 gives 41 42 ... ("AB...").
String HexQuotedBytes(std::string_view Bytes, std::size_t Max) {
  static const char kDigits[] = "0123456789ABCDEF";
  const std::size_t n = Bytes.size() < Max ? Bytes.size() : Max;
  String hex, text;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(Bytes[i]);
    if (i > 0) hex += ' ';
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0x0F];
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
  }
  const char* more = n < Bytes.size() ? "..." : "";
  return hex + (*more != '\0' ? " ..." : "") + " (\"" + text + more + "\")";
}

// With rfIgnoreCase the search runs on upper-cased copies while the text is copied from S; the
// offsets agree because AnsiUpperCase changes bytes in place and never the length. Without
// rfReplaceAll only the first match is replaced.
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern, unsigned Flags) {
  if (OldPattern.empty()) return S;
  const bool ic = (Flags & rfIgnoreCase) != 0;
  const String hay = ic ? AnsiUpperCase(S) : S;
  const String needle = ic ? AnsiUpperCase(OldPattern) : OldPattern;
  String r;
  std::size_t from = 0;
  while (true) {
    const auto p = hay.find(needle, from);
    if (p == String::npos) break;
    r.append(S, from, p - from);
    r += NewPattern;
    from = p + needle.size();
    if (!(Flags & rfReplaceAll)) break;
  }
  r.append(S, from, String::npos);
  return r;
}

// ---- integers ----

String IntToStr(Int64 Value) { return std::to_string(Value); }
String UIntToStr(UInt64 Value) { return std::to_string(Value); }

// Digits come from the 64-bit two's complement, so IntToHex(-1, 0) gives sixteen F's. Digits pads
// with zeros, up to 16, but never truncates: IntToHex(255, 4) is "00FF" and IntToHex(4096, 2) is
// "1000".
String IntToHex(Int64 Value, Integer Digits) {
  static const char kHex[] = "0123456789ABCDEF";
  auto u = static_cast<UInt64>(Value);
  String r;
  do {
    r.insert(r.begin(), kHex[u & 15]);
    u >>= 4;
  } while (u != 0);
  if (Digits > 16) Digits = 16;
  if (static_cast<Integer>(r.size()) < Digits) r.insert(0, static_cast<std::size_t>(Digits) - r.size(), '0');
  return r;
}

// The class library's integer syntax: leading blanks, a sign, then decimal digits or
// hexadecimal after "$", "0x" or "0X"; nothing may follow.
static bool SuParseInt(const String& S, Int64 Lo, Int64 Hi, Int64& Out) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool neg = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) neg = S[i++] == '-';
  int base = 10;
  if (i < S.size() && S[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A lone sign or prefix, such as "-" or "$", is not a number.
  if (i >= S.size()) return false;
  UInt64 mag = 0;
  const char* first = S.data() + i;
  const char* last = S.data() + S.size();
  // from_chars gets neither sign nor prefix, both consumed above, and must reach the end, so
  // trailing text, even a blank, fails.
  auto res = std::from_chars(first, last, mag, base);
  if (res.ec != std::errc() || res.ptr != last) return false;
  if (base == 10 || neg) {
    // The negative bound allows one more than the positive: for Integer, Lo + 1 is -2147483647,
    // giving a limit of 2147483648, so "-2147483648" parses. Negative hex takes this path too.
    const UInt64 limit = neg ? static_cast<UInt64>(-(Lo + 1)) + 1 : static_cast<UInt64>(Hi);
    if (mag > limit) return false;
    Out = neg ? static_cast<Int64>(0 - mag) : static_cast<Int64>(mag);
    return true;
  }
  // Hexadecimal may spell the full unsigned width ($FFFFFFFF is -1 as an Integer).
  const UInt64 width = Hi == INT32_MAX ? 0xFFFFFFFFull : ~0ull;
  if (mag > width) return false;
  // For Integer, "$80000000" becomes -2147483648 through the 32-bit cast; for Int64 the cast wraps
  // in the same way at 64 bits.
  Out = Hi == INT32_MAX ? static_cast<Int64>(static_cast<Integer>(static_cast<Cardinal>(mag)))
                        : static_cast<Int64>(mag);
  return true;
}

static String SuInvalidInteger(const String& S) { return "'" + S + "' is not a valid integer value"; }

Integer StrToInt(const String& S) {
  Int64 v = 0;
  if (!SuParseInt(S, INT32_MIN, INT32_MAX, v)) throw EConvertError(SuInvalidInteger(S));
  return static_cast<Integer>(v);
}

Int64 StrToInt64(const String& S) {
  Int64 v = 0;
  if (!SuParseInt(S, INT64_MIN, INT64_MAX, v)) throw EConvertError(SuInvalidInteger(S));
  return v;
}

bool TryStrToInt(const String& S, Integer& Value) {
  Int64 v = 0;
  if (!SuParseInt(S, INT32_MIN, INT32_MAX, v)) return false;
  Value = static_cast<Integer>(v);
  return true;
}

bool TryStrToInt64(const String& S, Int64& Value) { return SuParseInt(S, INT64_MIN, INT64_MAX, Value); }

// Any text SuParseInt rejects, out-of-range values included, gives Default.
Integer StrToIntDef(const String& S, Integer Default) {
  Integer v = 0;
  return TryStrToInt(S, v) ? v : Default;
}

Int64 StrToInt64Def(const String& S, Int64 Default) {
  Int64 v = 0;
  return TryStrToInt64(S, v) ? v : Default;
}

// ---- files and folders ----

String ExtractFilePath(const String& FileName) {
  // Keeps the trailing delimiter: "/usr/bin/ls" gives "/usr/bin/".
  const auto p = FileName.rfind(PathDelim);
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

String ExtractFileDir(const String& FileName) {
  // Drops the delimiter: "/usr/bin/ls" gives "/usr/bin".
  const auto p = FileName.rfind(PathDelim);
  if (p == String::npos) return String();
  return p == 0 ? String("/") : FileName.substr(0, p);  // the root keeps its "/"
}

String ExtractFileName(const String& FileName) {
  const auto p = FileName.rfind(PathDelim);
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

String ExtractFileExt(const String& FileName) {
  // Searching for either '.' or '/' ignores dots in folder names: "/a.b/c" has no extension, and
  // "/a/c.tar.gz" gives ".gz".
  const auto p = FileName.find_last_of("./");
  if (p == String::npos || FileName[p] != '.') return String();
  return FileName.substr(p);
}

String ChangeFileExt(const String& FileName, const String& Extension) {
  const auto p = FileName.find_last_of("./");
  // With no extension present, the new one is appended.
  if (p == String::npos || FileName[p] != '.') return FileName + Extension;
  return FileName.substr(0, p) + Extension;
}

String IncludeTrailingPathDelimiter(const String& S) {
  // An empty string becomes "/".
  return (!S.empty() && S.back() == PathDelim) ? S : S + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& S) {
  // A lone "/" is kept, so the root stays a path.
  if (S.size() > 1 && S.back() == PathDelim) return S.substr(0, S.size() - 1);
  return S;
}

// Relative names are resolved against the current folder, then rebuilt from their parts: "." and
// empty parts vanish, ".." drops the previous part, and a trailing delimiter is kept. With current
// folder /home/u, "a/../b/./c/" gives "/home/u/b/c/".
String ExpandFileName(const String& FileName) {
  String path = FileName;
  if (path.empty() || path[0] != PathDelim) path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
  std::vector<String> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    auto j = path.find(PathDelim, i);
    if (j == String::npos) j = path.size();
    const String part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  String r;
  for (const auto& p : parts) r += PathDelim + p;
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  if (r.empty()) r = "/";
  KV_FALSE_WARNINGS_END
  if (path.back() == PathDelim && r != "/") r += PathDelim;
  return r;
}

bool SameFileExt(const String& FileName, const String& Ext) {
  return AnsiSameText(ExtractFileExt(FileName), Ext);
}

bool FileExists(const String& FileName) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts, while folders and devices do not.
  return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const String& Dir) {
  struct stat st {};
  return !Dir.empty() && ::stat(Dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The 0777 mode is further reduced by the process umask.
bool CreateDir(const String& Dir) { return !Dir.empty() && ::mkdir(Dir.c_str(), 0777) == 0; }

// Creates missing parents first, recursing on ExtractFileDir; the final DirectoryExists also
// accepts a folder that appeared between the check and mkdir.
bool ForceDirectories(const String& Dir) {
  if (Dir.empty()) return false;
  const String d = ExcludeTrailingPathDelimiter(Dir);
  if (DirectoryExists(d)) return true;
  const String parent = ExtractFileDir(d);
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  return CreateDir(d) || DirectoryExists(d);
}

// rmdir removes only empty folders.
bool RemoveDir(const String& Dir) { return ::rmdir(Dir.c_str()) == 0; }

void CloseLater(int Fd) {
  if (Fd < 0) return;
  try {
    StartTeamThread([Fd] { ::close(Fd); }).detach();
  } catch (const std::exception&) {
    ::close(Fd);  // no thread or no memory to be had: the caller waits for the pages instead
  }
}

// lstat examines the name itself, so a symbolic link is removed rather than its target; folders
// are refused.
bool DeleteFile(const String& FileName) {
  struct stat st {};
  if (::lstat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // Held open across the unlink, a large file is freed when CloseLater drops the last reference.
  const int held = S_ISREG(st.st_mode) && st.st_size >= kFreeLaterBytes
                       ? ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
  const bool removed = ::unlink(FileName.c_str()) == 0;
  if (removed) {
    // held is -1 for small files, and CloseLater ignores negative descriptors.
    CloseLater(held);
  } else if (held >= 0) {
    ::close(held);
  }
  return removed;
}

bool RenameFile(const String& OldName, const String& NewName) {
  // Like the class library, never replaces an existing file.
  struct stat st {};
  // lstat also sees a dangling link at NewName, which counts as existing.
  if (::lstat(NewName.c_str(), &st) == 0) return false;
  return ::rename(OldName.c_str(), NewName.c_str()) == 0;
}

Int64 FileSizeOf(const String& FileName) {
  struct stat st {};
  // -1 marks any stat failure, so a 0 result is a real empty file.
  if (::stat(FileName.c_str(), &st) != 0) return -1;
  return static_cast<Int64>(st.st_size);
}

String GetCurrentDir() {
  std::vector<char> buf(4096);
  // getcwd fails with ERANGE while the buffer is too small; the buffer doubles until the path
  // fits, and any other error yields "".
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return String();
    buf.resize(buf.size() * 2);
  }
  return String(buf.data());
}

String ProgramFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminator, hence one byte kept free and buf[n] set below.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return String();
  buf[n] = '\0';
  return ExtractFileDir(String(buf));
}

String ProgramInstallDir() {
  // Parent of the program folder; "" when that folder is the root, whose parent is itself, or
  // cannot be found.
  const String folder = ProgramFolder();
  const String above = ExtractFileDir(folder);
  return above.empty() || above == folder ? String() : above;
}

bool SetCurrentDir(const String& Dir) { return ::chdir(Dir.c_str()) == 0; }

// Loops over short reads and restarts after EINTR; end of file before Count bytes, or an error,
// returns false. pread leaves the descriptor's file offset unchanged.
bool ReadExactlyAt(int Fd, void* Dst, std::size_t Count, Int64 Pos) {
  auto* out = static_cast<char*>(Dst);
  std::size_t got = 0;
  while (got < Count) {
    const ssize_t r = ::pread(Fd, out + got, Count - got, static_cast<off_t>(Pos) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

String SysErrorMessage(int ErrorCode) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* s = strerror_r(ErrorCode, buf, sizeof buf);
  return String(s ? s : "");
}

// ---- time ----

void Sleep(DWORD Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

DWORD GetTickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Cutting the count to 32 bits makes the value wrap every 2^32 ms, about 49.7 days.
  return static_cast<DWORD>(static_cast<UInt64>(ms.count()));
}

// Local wall time as seconds since 1970, then shifted to the 1899-12-30 epoch (25,569 days).
static TDateTime SuLocalDateTime(std::time_t t, double fraction) {
  std::tm lt{};
  localtime_r(&t, &lt);
  // tm_gmtoff turns UTC seconds into local wall seconds: one hour east of UTC, t = 0 gives 3600 /
  // 86400 + 25569 = 25569.0416…
  return (static_cast<double>(t + lt.tm_gmtoff) + fraction) / 86400.0 + 25569.0;
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return SuLocalDateTime(t, static_cast<double>(ms) / 1000.0);
}

bool FileAge(const String& FileName, TDateTime& FileDateTime) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0) return false;
  // Modification time in whole seconds, local like Now.
  FileDateTime = SuLocalDateTime(st.st_mtime, 0.0);
  return true;
}

// The value is already local, so gmtime_r decodes it without another zone shift; half a
// millisecond away from zero absorbs rounding error. Example: 25569.75 gives 64800 s, printed
// "1/1/1970 6:00:00 PM".
String DateTimeToStr(TDateTime Value) {
  const double secsTotal = (Value - 25569.0) * 86400.0;
  const auto t = static_cast<std::time_t>(secsTotal + (secsTotal >= 0 ? 0.0005 : -0.0005));
  std::tm tm{};
  gmtime_r(&t, &tm);
  String r = IntToStr(tm.tm_mon + 1) + "/" + IntToStr(tm.tm_mday) + "/" + IntToStr(tm.tm_year + 1900);
  const double frac = Value - static_cast<double>(static_cast<Int64>(Value));
  if (frac == 0.0) return r;  // a whole day shows the date only
  // Hours 0 and 12 both show as 12.
  const int h12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char mm[3] = {static_cast<char>('0' + tm.tm_min / 10), static_cast<char>('0' + tm.tm_min % 10), 0};
  char ss[3] = {static_cast<char>('0' + tm.tm_sec / 10), static_cast<char>('0' + tm.tm_sec % 10), 0};
  return r + " " + IntToStr(h12) + ":" + mm + ":" + ss + (tm.tm_hour < 12 ? " AM" : " PM");
}
