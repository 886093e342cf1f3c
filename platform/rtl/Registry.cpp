/*
 * Adapts a TRegistry-style API to the process-wide kvreg store. Each object holds at most one open
 * key: its resolved path, the text shown for it, whether a provider supplies it, a snapshot of the
 * provider's values taken at open, and a read-only flag. Opening resolves the name against the
 * open key, refreshes the store from disk and asks providers before the file store. Reads of
 * provided keys use the snapshot, while file keys are read from the store on each call. Writes
 * become pending store changes, which are flushed whenever the key is closed, including by opening
 * another key, changing the root or destruction.
 */
#include "Registry.h"

#include <cstring>

#include "RegStore.h"
#include "StringList.h"
#include "SysUtils.h"

namespace {

// The three throwers share one message form that quotes the value name, so reads and writes report
// a missing value or a wrong type as ERegistryException.
[[noreturn]] void RegGetFailed(const String& Name) {
  throw ERegistryException("Failed to get data for '" + Name + "'");
}
[[noreturn]] void RegSetFailed(const String& Name) {
  throw ERegistryException("Failed to set data for '" + Name + "'");
}
[[noreturn]] void RegInvalidType(const String& Name) {
  throw ERegistryException("Invalid data type for '" + Name + "'");
}

// Every handle other than HKEY_LOCAL_MACHINE maps to the file store's root.
kvreg::Root RootOf(HKEY key) {
  return key == HKEY_LOCAL_MACHINE ? kvreg::Root::LocalMachine : kvreg::Root::CurrentUser;
}

// Types outside these four map to rdUnknown, which ReadBinaryData still accepts as raw bytes.
TRegDataType DataTypeOf(std::uint32_t type) {
  switch (type) {
    case kvreg::kRegSz:
      return rdString;
    case kvreg::kRegExpandSz:
      return rdExpandString;
    case kvreg::kRegDword:
      return rdInteger;
    case kvreg::kRegBinary:
      return rdBinary;
    default:
      return rdUnknown;
  }
}

// String sizes count a terminator the stored text lacks: "abc" reports 4, an empty string reports
// 1, and a DWORD reports 4.
Integer DataSizeOf(const kvreg::RegValue& v) {
  return static_cast<Integer>(v.data.size() + (v.IsString() ? 1 : 0));
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(LongWord AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY Value) {
  if (Value == FRootKey) return;
  CloseKey();
  FRootKey = Value;
}

// The handle is this object's address while a key is open, and null otherwise.
HKEY TRegistry::CurrentKey() const {
  return FOpen ? reinterpret_cast<HKEY>(const_cast<TRegistry*>(this)) : nullptr;
}

// A leading "\" makes Key absolute; otherwise it extends the open key. With "Software\App" open,
// "Sub" gives the path {Software, App, Sub} and the display "Software\App\Sub", while "" keeps the
// open key. The final depth check catches relative names that SplitPath accepts on their own.
bool TRegistry::Resolve(const String& Key, std::vector<String>& path, String& display) const {
  const bool relative = Key.empty() || Key[0] != '\\';
  std::vector<String> tail;
  if (!kvreg::SplitPath(relative ? Key : Key.substr(1), tail)) return false;
  display = relative ? Key : Key.substr(1);
  path.clear();
  if (relative && FOpen) {
    path = FPath;
    display = tail.empty() ? FCurrentPath : FCurrentPath + "\\" + display;
  }
  path.insert(path.end(), tail.begin(), tail.end());
  return path.size() <= kvreg::kMaxKeyDepth;
}

// Closing first flushes the previous key's changes. The key is read-only when a provider supplies
// it, when Machine() is true, or when the access lacks KEY_SET_VALUE.
void TRegistry::ChangeKey(std::vector<String> path, String display, bool provided,
                          std::vector<kvreg::RegValue> values) {
  CloseKey();
  FOpen = true;
  FPath = std::move(path);
  FCurrentPath = std::move(display);
  FProvided = provided;
  FProvidedValues = std::move(values);
  FReadOnly = provided || Machine() || (FAccess & KEY_SET_VALUE) == 0;
}

// Providers win over the file. A provider that reports the key absent fails the open without
// consulting the file, and a key above provided keys opens with no values of its own.
bool TRegistry::OpenKey(const String& Key, bool CanCreate) {
  std::vector<String> path;
  String display;
  if (!Resolve(Key, path, display)) return false;
  // Re-reads the file if another program changed it since it was last loaded.
  kvreg::Refresh();
  std::vector<kvreg::RegValue> values;
  const kvreg::Provided p = kvreg::LookupProvided(RootOf(FRootKey), path, &values);
  if (p == kvreg::Provided::Absent) return false;
  if (p == kvreg::Provided::Key) {
    ChangeKey(std::move(path), std::move(display), true, std::move(values));
    return true;
  }
  bool ok;
  if (p == kvreg::Provided::Ancestor) {
    ok = true;
  } else if (Machine()) {
    ok = false;            // nothing but provided keys under the local machine
  } else if (CanCreate) {  // created whatever the access; the access only limits the open key
    ok = kvreg::CreateKey(path);
  } else {
    ok = kvreg::KeyExists(kvreg::Root::CurrentUser, path);
  }
  if (ok) ChangeKey(std::move(path), std::move(display), false, {});
  return ok;
}

// With KEY_READ set before the open, ChangeKey marks the key read-only. The earlier access is
// restored only on failure, so after a success later opens by this object stay read-only.
bool TRegistry::OpenKeyReadOnly(const String& Key) {
  const LongWord saved = FAccess;
  FAccess = KEY_READ;
  if (OpenKey(Key, false)) return true;
  FAccess = saved;
  return false;
}

// Flush's result is dropped: changes that could not be written stay pending for the next flush.
// Because the store is process-wide, this also commits changes made through other objects, even
// when no key was open here.
void TRegistry::CloseKey() {
  FOpen = false;
  FPath.clear();
  FCurrentPath.clear();
  FProvided = false;
  FProvidedValues.clear();
  FReadOnly = false;
  kvreg::Flush();
}

// Unlike OpenKey, this throws on failure, and it leaves the current key as it was.
bool TRegistry::CreateKey(const String& Key) {
  std::vector<String> path;
  String display;
  if (!Resolve(Key, path, display) || Machine() || !kvreg::CreateKey(path))
    throw ERegistryException("Failed to create key " + Key);
  return true;
}

bool TRegistry::DeleteKey(const String& Key) {
  std::vector<String> path;
  String display;
  // Refresh comes first so the existence check inside kvreg::DeleteKey sees the file as it now is
  // on disk.
  if (Machine() || !Resolve(Key, path, display)) return false;
  kvreg::Refresh();
  if (!kvreg::DeleteKey(path)) return false;
  kvreg::Flush();  // committed at once: no key of this object may be open to close later
  return true;
}

bool TRegistry::KeyExists(const String& Key) {
  std::vector<String> path;
  String display;
  if (!Resolve(Key, path, display)) return false;
  kvreg::Refresh();
  return kvreg::KeyExists(RootOf(FRootKey), path);
}

// Provided values are matched case-insensitively in the snapshot taken at open. File values are
// looked up live, so writes through other objects show at once. A non-provided key under the local
// machine has no values.
bool TRegistry::FindValue(const String& Name, kvreg::RegValue& out) {
  if (!FOpen) return false;
  if (FProvided) {
    for (const auto& v : FProvidedValues) {
      if (kvreg::SameName(v.name, Name)) {
        out = v;
        return true;
      }
    }
    return false;
  }
  return !Machine() && kvreg::GetValue(FPath, Name, out);
}

bool TRegistry::ValueExists(const String& Name) {
  kvreg::RegValue v;
  return FindValue(Name, v);
}

bool TRegistry::HasSubKeys() { return FOpen && !kvreg::SubkeyNames(RootOf(FRootKey), FPath).empty(); }

void TRegistry::GetKeyNames(std::vector<String>& Strings) {
  Strings.clear();
  if (FOpen) Strings = kvreg::SubkeyNames(RootOf(FRootKey), FPath);
}

void TRegistry::GetValueNames(std::vector<String>& Strings) {
  Strings.clear();
  if (!FOpen) return;
  if (FProvided) {
    for (const auto& v : FProvidedValues) Strings.push_back(v.name);
  } else if (!Machine()) {
    Strings = kvreg::ValueNames(FPath);
  }
}

void TRegistry::GetKeyNames(TStrings* Strings) {
  std::vector<String> names;
  GetKeyNames(names);
  Strings->Clear();
  for (const auto& n : names) Strings->Add(n);
}

void TRegistry::GetValueNames(TStrings* Strings) {
  std::vector<String> names;
  GetValueNames(names);
  Strings->Clear();
  for (const auto& n : names) Strings->Add(n);
}

bool TRegistry::GetDataInfo(const String& ValueName, TRegDataInfo& Value) {
  Value = TRegDataInfo{};
  kvreg::RegValue v;
  if (!FindValue(ValueName, v)) return false;
  Value.RegData = DataTypeOf(v.type);
  Value.DataSize = DataSizeOf(v);
  return true;
}

Integer TRegistry::GetDataSize(const String& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(const String& ValueName) {
  TRegDataInfo info;
  GetDataInfo(ValueName, info);
  return info.RegData;
}

String TRegistry::ReadString(const String& Name) {
  kvreg::RegValue v;
  // A missing value gives "" without throwing. A size of 0 occurs only for a non-string with no
  // bytes, which also gives "".
  if (!FindValue(Name, v) || DataSizeOf(v) == 0) return String();
  if (!v.IsString()) RegInvalidType(Name);
  return v.data;
}

Integer TRegistry::ReadInteger(const String& Name) {
  kvreg::RegValue v;
  if (!FindValue(Name, v)) RegGetFailed(Name);
  // Only a DWORD of exactly four bytes is read; any other type or length throws.
  if (v.type != kvreg::kRegDword || v.data.size() != 4) RegInvalidType(Name);
  std::uint32_t d;
  std::memcpy(&d, v.data.data(), 4);  // little-endian, as this target is
  return static_cast<Integer>(d);
}

bool TRegistry::ReadBool(const String& Name) { return ReadInteger(Name) != 0; }

// The buffer must hold the whole value: a 3-byte value read with BufSize 2 throws, while BufSize 8
// copies 3 bytes and returns 3.
Integer TRegistry::ReadBinaryData(const String& Name, void* Buffer, Integer BufSize) {
  kvreg::RegValue v;
  if (!FindValue(Name, v)) RegGetFailed(Name);
  const TRegDataType type = DataTypeOf(v.type);
  if ((type != rdBinary && type != rdUnknown) || BufSize < 0 ||
      v.data.size() > static_cast<std::size_t>(BufSize))
    RegInvalidType(Name);
  if (!v.data.empty()) std::memcpy(Buffer, v.data.data(), v.data.size());
  return static_cast<Integer>(v.data.size());
}

void TRegistry::Put(const kvreg::RegValue& Value) {
  // The name is checked here, so a name with control characters throws before it reaches the
  // pending changes or the file.
  if (!FOpen || FReadOnly || !kvreg::ValidValueName(Value.name)) RegSetFailed(Value.name);
  kvreg::SetValue(FPath, Value);
}

void TRegistry::WriteString(const String& Name, const String& Value) {
  Put(kvreg::MakeStringValue(Name, Value));
}

void TRegistry::WriteInteger(const String& Name, Integer Value) {
  // A negative value keeps its bits: -1 is stored as 0xFFFFFFFF.
  Put(kvreg::MakeDwordValue(Name, static_cast<std::uint32_t>(Value)));
}

void TRegistry::WriteBool(const String& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteBinaryData(const String& Name, const void* Buffer, Integer BufSize) {
  // A null buffer is accepted only with size 0, which writes an empty binary value.
  if (BufSize < 0 || (BufSize > 0 && !Buffer)) RegSetFailed(Name);
  Put(kvreg::MakeBinaryValue(Name, Buffer, static_cast<std::size_t>(BufSize)));
}

bool TRegistry::DeleteValue(const String& Name) {
  if (!FOpen || FReadOnly) return false;
  return kvreg::DeleteValue(FPath, Name);
}

void RegisterRegistryProvider(HKEY Root, const String& KeyPath, TRegistryProvider Provider) {
  kvreg::Path path;
  // Provider paths always start at the root. An empty path is refused, since the root itself
  // cannot be provided.
  const String relative = (!KeyPath.empty() && KeyPath[0] == '\\') ? KeyPath.substr(1) : KeyPath;
  if (!kvreg::SplitPath(relative, path) || path.empty())
    throw ERegistryException("Failed to create key " + KeyPath);
  kvreg::AddProvider(RootOf(Root), path, std::move(Provider));
}

bool RegistryFlush() { return kvreg::Flush(); }

String RegistryFilePath() { return kvreg::FilePath(); }

// These helpers check the type first, so a missing or wrong-typed value yields the default instead
// of the exception a direct read would throw.
String RegReadStringDef(TRegistry& Reg, const String& Name, const String& Default) {
  const TRegDataType t = Reg.GetDataType(Name);
  return t == rdString || t == rdExpandString ? Reg.ReadString(Name) : Default;
}

bool RegTryReadIntText(TRegistry& Reg, const String& Name, Integer& Value) {
  const TRegDataType t = Reg.GetDataType(Name);
  return (t == rdString || t == rdExpandString) && TryStrToInt(Reg.ReadString(Name), Value);
}

Integer RegReadIntTextDef(TRegistry& Reg, const String& Name, Integer Default) {
  Integer v = 0;
  return RegTryReadIntText(Reg, Name, v) ? v : Default;
}

bool RegTryReadInteger(TRegistry& Reg, const String& Name, Integer& Value) {
  // Checking for exactly four bytes keeps ReadInteger from throwing on a short or long DWORD.
  if (Reg.GetDataType(Name) != rdInteger || Reg.GetDataSize(Name) != 4) return false;
  Value = Reg.ReadInteger(Name);
  return true;
}

bool RegReadBoolDef(TRegistry& Reg, const String& Name, bool Default) {
  Integer v = 0;
  return RegTryReadInteger(Reg, Name, v) ? v != 0 : Default;
}

bool RegTryReadBinary(TRegistry& Reg, const String& Name, void* Buffer, Integer Size) {
  // The size must match exactly: a 16-byte value with Size 8 returns false and copies nothing.
  if (Reg.GetDataType(Name) != rdBinary || Reg.GetDataSize(Name) != Size) return false;
  return Reg.ReadBinaryData(Name, Buffer, Size) == Size;
}

String RegistryTakeNotice() { return kvreg::TakeNotice(); }

bool RegistryNoticePending() { return kvreg::NoticePending(); }

// Takes, and so clears, the store's notice, then adds the names the caller reset, joined as "A,
// B". With no store notice it builds a message of its own naming the file; with no names the
// notice is returned unchanged.
String RegistryStartNotice(const std::vector<String>& ResetNames) {
  String text = kvreg::TakeNotice();
  if (ResetNames.empty()) return text;
  String names;
  for (const String& n : ResetNames) names += (names.empty() ? "" : ", ") + n;
  if (text.empty()) {
    text = "The settings file\n" + kvreg::FilePath() +
           "\nlacked these settings or held them in a form that could not be read; they went back to their "
           "first-run values:\n" +
           names;
  } else {
    text += "\n\nThese settings went back to their first-run values:\n" + names;
  }
  return text;
}

void RegistrySetFileForTests(const String& Path) { kvreg::SetFilePath(Path); }

void RegistryResetForTests() { kvreg::Reset(); }

void RegistryClearProvidersForTests() { kvreg::ClearProviders(); }

void RegistrySetFileLimitForTests(std::size_t Bytes) { kvreg::SetFileLimit(Bytes); }
