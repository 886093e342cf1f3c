// String, number and file helpers with the class library's names and results.
// Strings are UTF-8 std::string; character indexes are 1-based as the units expect.
// Number formatting never depends on the process locale: decimal "." and thousands ",".
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "SysTypes.h"

// ---- strings (1-based indexes, byte-wise on the UTF-8 text) ----
Integer Length(const String& S);
String Copy(const String& S, Integer Index, Integer Count);
Integer Pos(const String& SubStr, const String& S);  // 0 when absent
void Insert(const String& Source, String& S, Integer Index);
void Delete(String& S, Integer Index, Integer Count);
String Trim(const String& S);  // drops characters <= ' ' at both ends
String TrimLeft(const String& S);
String TrimRight(const String& S);
String UpperCase(const String& S);  // ASCII letters only
String LowerCase(const String& S);
String AnsiUpperCase(const String& S);  // also the Latin-1 letters in UTF-8
String AnsiLowerCase(const String& S);
String StringOfChar(char Ch, Integer Count);
Integer CompareStr(const String& S1, const String& S2);      // <0, 0, >0
Integer CompareText(const String& S1, const String& S2);     // ASCII case ignored
Integer AnsiCompareStr(const String& S1, const String& S2);  // "a" < "A" < "b"

Integer AnsiCompareText(const String& S1, const String& S2);
bool SameText(const String& S1, const String& S2);
bool AnsiSameText(const String& S1, const String& S2);
Integer LastDelimiter(const String& Delimiters, const String& S);  // 1-based, 0 when none
String QuotedStr(const String& S);
// Bytes from outside (a file's first bytes, a line of a damaged file) as a message shows them:
// each byte in hex, then in double quotes as text, a byte that is no printable ASCII shown as
// '.'. Only the first Max bytes; "..." after each part stands for the rest.
String HexQuotedBytes(std::string_view Bytes, std::size_t Max = 32);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern, unsigned Flags);

// ---- integers ----
String IntToStr(Int64 Value);
String UIntToStr(UInt64 Value);
// Every integer type converts without loss (no narrowing through Int64).
inline String IntToStr(int Value) { return IntToStr(static_cast<Int64>(Value)); }
inline String IntToStr(unsigned Value) { return IntToStr(static_cast<Int64>(Value)); }
inline String IntToStr(long long Value) { return IntToStr(static_cast<Int64>(Value)); }
inline String IntToStr(unsigned long Value) { return UIntToStr(Value); }
inline String IntToStr(unsigned long long Value) { return UIntToStr(Value); }
String IntToHex(Int64 Value, Integer Digits);  // upper-case digits, at least Digits of them
Integer StrToInt(const String& S);             // throws EConvertError
Int64 StrToInt64(const String& S);
Integer StrToIntDef(const String& S, Integer Default);
Int64 StrToInt64Def(const String& S, Int64 Default);
bool TryStrToInt(const String& S, Integer& Value);
bool TryStrToInt64(const String& S, Int64& Value);

// ---- floating point ----
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

constexpr char DecimalSeparator = '.';
constexpr char ThousandSeparator = ',';

Extended StrToFloat(const String& S);  // throws EConvertError
Extended StrToFloatDef(const String& S, Extended Default);
bool TryStrToFloat(const String& S, Extended& Value);
String FloatToStr(Extended Value);  // ffGeneral, 15 digits
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits);
String FormatFloat(const String& Format, Extended Value);  // "0.00", "#,##0.0", "0.###E+00" ...

// ---- Format ----
// One argument of Format's list. Arguments are typed, so the specifiers are checked
// against them; a mismatch throws EConvertError as the class library does.
struct TVarRec {
  enum TKind { vtInteger, vtExtended, vtString, vtChar, vtPointer, vtBoolean };
  TKind VType = vtInteger;
  Int64 VInteger = 0;
  bool VIs64 = false;      // %x/%u of a 32-bit value use 32 bits
  bool VUnsigned = false;  // a UInt64 above the Int64 range
  Extended VExtended = 0;
  std::string_view VString;
  const void* VPointer = nullptr;

  template <class T,
            std::enable_if_t<(std::is_integral_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool> &&
                                 !std::is_same_v<T, char>,
                             int> = 0>
  TVarRec(T v) {  // NOLINT: implicit on purpose, as an open array converts
    using U = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::common_type<T>>;
    using I = typename U::type;
    VType = vtInteger;
    VInteger = static_cast<Int64>(static_cast<I>(v));
    VIs64 = sizeof(I) > 4;
    VUnsigned = std::is_unsigned_v<I> && sizeof(I) > 4;
  }
  TVarRec(float v) : VType(vtExtended), VExtended(v) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(long double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(const String& v) : VType(vtString), VString(v) {}
  TVarRec(const char* v) : VType(vtString), VString(v ? v : "") {}
  TVarRec(std::string_view v) : VType(vtString), VString(v) {}
  TVarRec(char v) : VType(vtChar), VInteger(static_cast<unsigned char>(v)) {}
  TVarRec(bool v) : VType(vtBoolean), VInteger(v ? 1 : 0) {}
  TVarRec(const void* v) : VType(vtPointer), VPointer(v) {}
  TVarRec(std::nullptr_t) : VType(vtPointer) {}
};

// Specifiers: "%" ["index:"] ["-"] [width] ["." prec] type, width and prec may be "*";
// types d u x e f g n m p s, upper or lower case; "%%" is a percent sign. After an
// "index:" the next plain specifier takes the argument after that index. The floating
// types also take integers ("%.0n" of a byte count gives "1,234,567"). Texts are viewed,
// not copied: build the list in the call.
// Errors (EConvertError): "Format '<fmt>' invalid or incompatible with argument",
// "No argument for format '<fmt>'".
String Format(const String& Fmt, std::initializer_list<TVarRec> Args);
String Format(const String& Fmt, const TVarRec* Args, std::size_t Count);
template <class... A>
String Format(const String& Fmt, const A&... Args) {
  if constexpr (sizeof...(A) == 0) {
    return Format(Fmt, nullptr, 0);
  } else {
    const TVarRec list[] = {TVarRec(Args)...};
    return Format(Fmt, list, sizeof...(A));
  }
}

// ---- files and folders (Linux paths, "/" separates) ----
constexpr char PathDelim = '/';
String ExtractFilePath(const String& FileName);  // folder with its trailing "/"
String ExtractFileDir(const String& FileName);   // folder without it
String ExtractFileName(const String& FileName);
String ExtractFileExt(const String& FileName);  // ".wav", "" when none
String ChangeFileExt(const String& FileName, const String& Extension);
String IncludeTrailingPathDelimiter(const String& S);
String ExcludeTrailingPathDelimiter(const String& S);
String ExpandFileName(const String& FileName);                // absolute, "." and ".." resolved
bool SameFileExt(const String& FileName, const String& Ext);  // ignores case
bool FileExists(const String& FileName);                      // a regular file (after links)
bool DirectoryExists(const String& Dir);
bool ForceDirectories(const String& Dir);
bool CreateDir(const String& Dir);
bool RemoveDir(const String& Dir);
// A large file's cached pages and blocks are freed on a thread of its own once its name is
// gone (that takes tens of milliseconds a 100 MB file; nobody needs to wait for it).
bool DeleteFile(const String& FileName);
// Closes Fd on a thread of its own: for the last reference to a large removed or replaced file.
void CloseLater(int Fd);
// Files from this size up are freed by CloseLater when they are removed or replaced.
constexpr Int64 kFreeLaterBytes = Int64{8} << 20;
bool RenameFile(const String& OldName, const String& NewName);
Int64 FileSizeOf(const String& FileName);  // -1 when it cannot be read
String GetCurrentDir();
// The folder the running program was started from (its file's folder); "" when unknown.
String ProgramFolder();
// The install folder a program installed as <InstallDir>/<name>/<program> lives in: the folder
// above ProgramFolder(); "" when unknown.
String ProgramInstallDir();
bool SetCurrentDir(const String& Dir);
String SysErrorMessage(int ErrorCode);  // the system's text for an errno value
// Reads exactly Count bytes at byte Pos of the descriptor (interrupted reads resumed); false on
// a short read or an error.
bool ReadExactlyAt(int Fd, void* Dst, std::size_t Count, Int64 Pos);

// Frees an object and clears the pointer to it.
template <class T>
void FreeAndNil(T*& Obj) {
  T* p = Obj;
  Obj = nullptr;
  delete p;
}

// ---- time ----
void Sleep(DWORD Milliseconds);
DWORD GetTickCount();      // milliseconds of a monotonic clock, wraps at 2^32
using TDateTime = double;  // days since 1899-12-30, fraction = time of day
TDateTime Now();
String DateTimeToStr(TDateTime Value);                          // "m/d/yyyy h:nn:ss AM"
bool FileAge(const String& FileName, TDateTime& FileDateTime);  // local modification time
