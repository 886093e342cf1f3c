// TRegistry as the class library has it, on our file store (RegStore.h says when changes
// reach the disk), and the providers of the keys the system itself supplies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "RegFile.h"
#include "SysTypes.h"

class TStrings;

using HKEY = struct HKEY__*;
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

inline constexpr LongWord KEY_QUERY_VALUE = 0x0001;
inline constexpr LongWord KEY_SET_VALUE = 0x0002;
inline constexpr LongWord KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr LongWord KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr LongWord KEY_NOTIFY = 0x0010;
inline constexpr LongWord KEY_CREATE_LINK = 0x0020;
inline constexpr LongWord KEY_READ = 0x20019;
inline constexpr LongWord KEY_WRITE = 0x20006;
inline constexpr LongWord KEY_ALL_ACCESS = 0xF003F;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  Integer DataSize = 0;
};

class TRegistry : public TObject {
 public:
  TRegistry();
  explicit TRegistry(LongWord AAccess);
  ~TRegistry() override;  // closes the key, committing its changes
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY Value);  // closes the open key
  LongWord Access() const { return FAccess; }
  void SetAccess(LongWord Value) { FAccess = Value; }
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool Value) { FLazyWrite = Value; }  // accepted; the store decides
  HKEY CurrentKey() const;                               // null while no key is open
  String CurrentPath() const { return FCurrentPath; }

  // "\A\B" is taken from the root; "A\B" from the open key (from the root when none is).
  bool OpenKey(const String& Key, bool CanCreate);
  bool OpenKeyReadOnly(const String& Key);  // also sets Access to KEY_READ, as the class library does
  void CloseKey();
  bool CreateKey(const String& Key);  // ERegistryException when it cannot be created
  bool DeleteKey(const String& Key);  // with all its subkeys
  bool DeleteValue(const String& Name);
  bool KeyExists(const String& Key);
  bool ValueExists(const String& Name);
  bool HasSubKeys();
  void GetKeyNames(TStrings* Strings);    // cleared first; sorted without regard to case
  void GetValueNames(TStrings* Strings);  // cleared first; in the order first written
  void GetKeyNames(std::vector<String>& Strings);
  void GetValueNames(std::vector<String>& Strings);

  bool GetDataInfo(const String& ValueName, TRegDataInfo& Value);
  Integer GetDataSize(const String& ValueName);  // -1 when missing; a string counts its terminator
  TRegDataType GetDataType(const String& ValueName);

  // Reads throw ERegistryException: "Failed to get data for 'X'" when the value is
  // missing (ReadString gives "" instead), "Invalid data type for 'X'" when it has
  // another type (or does not fit the buffer). Writes throw "Failed to set data for 'X'"
  // when no key is open, the key is read-only or the name cannot be stored.
  String ReadString(const String& Name);
  Integer ReadInteger(const String& Name);
  bool ReadBool(const String& Name);
  Integer ReadBinaryData(const String& Name, void* Buffer, Integer BufSize);  // the size read
  void WriteString(const String& Name, const String& Value);                  // cut at a zero character
  void WriteInteger(const String& Name, Integer Value);
  void WriteBool(const String& Name, bool Value);  // a DWORD 0 or 1
  void WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize);

 private:
  bool Resolve(const String& Key, std::vector<String>& path, String& display) const;
  bool FindValue(const String& Name, kvreg::RegValue& out);
  void Put(const kvreg::RegValue& Value);
  void ChangeKey(std::vector<String> path, String display, bool provided,
                 std::vector<kvreg::RegValue> values);
  bool Machine() const { return FRootKey == HKEY_LOCAL_MACHINE; }

  HKEY FRootKey = HKEY_CURRENT_USER;
  LongWord FAccess = KEY_ALL_ACCESS;
  bool FLazyWrite = true;
  bool FOpen = false;
  bool FReadOnly = false;  // opened without KEY_SET_VALUE, or a provided key
  bool FProvided = false;  // values come from a provider, taken when the key was opened
  std::vector<String> FPath;
  String FCurrentPath;
  std::vector<kvreg::RegValue> FProvidedValues;
};

// A provider fills the values of one read-only key each time it is opened (false: the
// key is absent here). Registered at start-up by explicit calls; the keys above it exist.
using TRegistryProvider = std::function<bool(std::vector<kvreg::RegValue>& Values)>;
void RegisterRegistryProvider(HKEY Root, const String& KeyPath, TRegistryProvider Provider);

// Commits pending changes now (TRegistry does it when a key closes); false when the file
// could not be written, the changes staying pending.
bool RegistryFlush();
String RegistryFilePath();
// Once per event, the text telling the user that the settings file was set aside (which file,
// as what, and the first line that could not be read); "" when there is none. The program
// shows it on screen.
String RegistryTakeNotice();
bool RegistryNoticePending();  // whether RegistryTakeNotice has a text to give (nothing taken)
// What a program tells the user about its settings file at start, in one text: the store's
// notice (RegistryTakeNotice, taken here) and, when settings went back to their first-run
// values (missing from the file, or not stored as their kind), which. "" when there is nothing.
String RegistryStartNotice(const std::vector<String>& ResetNames);

// Reads of stored settings that take a value of another kind, or a text that is no number,
// as absent: never throwing, they give the default (or false) instead.
String RegReadStringDef(TRegistry& Reg, const String& Name, const String& Default);
bool RegTryReadIntText(TRegistry& Reg, const String& Name, Integer& Value);  // decimal text
Integer RegReadIntTextDef(TRegistry& Reg, const String& Name, Integer Default);
bool RegTryReadInteger(TRegistry& Reg, const String& Name, Integer& Value);  // a 32-bit value
bool RegReadBoolDef(TRegistry& Reg, const String& Name, bool Default);
bool RegTryReadBinary(TRegistry& Reg, const String& Name, void* Buffer, Integer Size);  // exactly Size bytes

// Test hooks: point the store at another file ("" = the default; pending changes are
// dropped), forget the in-memory state and pending changes, remove every provider, lower the
// size of the largest file read or written (0 = the default, 64 MB).
void RegistrySetFileForTests(const String& Path);
void RegistryResetForTests();
void RegistryClearProvidersForTests();
void RegistrySetFileLimitForTests(std::size_t Bytes);
