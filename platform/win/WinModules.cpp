// Module loading: built-in modules registered by main, shared objects by full path.
#include <dlfcn.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>

#include "WinKernel.h"

namespace {

// One record per loaded module: a built-in one answers lookups from its symbol map, a shared
// object from its dlopen handle. refs counts LoadLibrary calls not yet matched by FreeLibrary.
struct WmModule {
  bool builtin = false;
  std::map<std::string, void*> symbols;  // built-in entry points
  void* dl = nullptr;                    // dlopen handle
  int refs = 0;
};

struct WmModuleTable {
  std::mutex lock;
  // The map key is the record's own address, which is also the HMODULE returned. A built-in record
  // sits here only while it has outstanding loads.
  std::map<std::string, std::shared_ptr<WmModule>> builtins;  // key: lower-case name
  std::map<void*, std::shared_ptr<WmModule>> loaded;           // key: HMODULE value
};

WmModuleTable& WmModules() {
  // Allocated once and never deleted, so the table stays usable by code that runs during exit.
  static WmModuleTable* t = new WmModuleTable;
  return *t;
}

// Lowers only ASCII letters; every other byte is kept, so matching is case-insensitive for ASCII
// names only.
std::string WmLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// "Foo.DLL" gives true; a string shorter than four characters, such as "dll", gives false.
bool WmEndsWithDll(const std::string& s) { return s.size() >= 4 && WmLower(s.substr(s.size() - 4)) == ".dll"; }

bool WmIsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void RegisterBuiltinModule(const String& Name, std::initializer_list<KvBuiltinSymbol> Symbols) {
  auto m = std::make_shared<WmModule>();
  m->builtin = true;
  for (const auto& s : Symbols) m->symbols[s.Name] = s.Address;
  WmModuleTable& t = WmModules();
  std::lock_guard<std::mutex> guard(t.lock);
  // Registering a name again replaces its record here; handles already returned keep the old
  // record through loaded.
  t.builtins[WmLower(Name)] = std::move(m);
}

bool UnregisterBuiltinModule(const String& Name) {
  WmModuleTable& t = WmModules();
  std::lock_guard<std::mutex> guard(t.lock);
  // Handles loaded earlier stay valid, because loaded holds its own shared_ptr to the record.
  return t.builtins.erase(WmLower(Name)) > 0;
}

// "lib/a.dll" becomes "lib/a.so" when that regular file exists. Otherwise the path itself is used
// when it is a regular file, and "" when neither exists.
String ModuleFileOf(const String& Path) {
  if (Path.empty()) return "";
  if (WmEndsWithDll(Path)) {
    String so = Path.substr(0, Path.size() - 4) + ".so";
    if (WmIsFile(so)) return so;
  }
  return WmIsFile(Path) ? Path : "";
}

bool ModuleFileExists(const String& Path) { return !ModuleFileOf(Path).empty(); }

HMODULE LoadLibrary(LPCSTR FileName) {
  if (!FileName || !*FileName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  WmModuleTable& t = WmModules();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    // Built-ins win over files. Every load of the same name returns the same key and adds one to
    // refs.
    auto it = t.builtins.find(WmLower(FileName));
    if (it != t.builtins.end()) {
      void* key = it->second.get();
      it->second->refs++;
      t.loaded[key] = it->second;
      return static_cast<HMODULE>(key);
    }
  }
  const String name = FileName;
  if (name.find('/') == String::npos) {  // never searched for: see the header
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const String file = ModuleFileOf(name);
  if (file.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // NODELETE: code of a module may still run (a thread, an atexit handler) after the last
  // FreeLibrary, as it may on Windows; unmapping it would crash.
  void* dl = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!dl) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(t.lock);
  // dlopen returns the same handle for a file that is already open, so this finds the existing
  // record for that file.
  for (auto& [key, m] : t.loaded) {
    if (!m->builtin && m->dl == dl) {
      m->refs++;
      ::dlclose(dl);  // dlopen counted it too; keep one count per module record
      return static_cast<HMODULE>(key);
    }
  }
  auto m = std::make_shared<WmModule>();
  m->dl = dl;
  m->refs = 1;
  void* key = m.get();
  t.loaded[key] = std::move(m);
  return static_cast<HMODULE>(key);
}

FARPROC GetProcAddress(HMODULE Module, LPCSTR ProcName) {
  if (!ProcName) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  WmModuleTable& t = WmModules();
  std::shared_ptr<WmModule> m;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.loaded.find(static_cast<void*>(Module));
    if (it == t.loaded.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    m = it->second;
  }
  void* p = nullptr;
  if (m->builtin) {
    // Symbol names of built-ins match exactly, case included.
    auto s = m->symbols.find(ProcName);
    if (s != m->symbols.end()) p = s->second;
  } else {
    p = ::dlsym(m->dl, ProcName);
  }
  if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
  return p;
}

BOOL FreeLibrary(HMODULE Module) {
  WmModuleTable& t = WmModules();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.loaded.find(static_cast<void*>(Module));
  if (it == t.loaded.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A built-in record leaves loaded at zero but stays registered, so a later LoadLibrary finds it
  // again.
  if (--it->second->refs == 0) {
    if (!it->second->builtin) ::dlclose(it->second->dl);
    t.loaded.erase(it);
  }
  return TRUE;
}
