#include "RegStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "SafeFileWriter.h"
#include "SysUtils.h"
#include "FalseWarnings.h"

namespace kvreg {

namespace {

constexpr off_t kMaxFileSize = 64 << 20;  // anything larger is no settings file of ours
std::atomic<off_t> gFileLimit{kMaxFileSize};  // kMaxFileSize unless a test lowers it

struct Change {
  enum Kind { Create, Set, Erase, EraseKey } kind;
  Path key;
  RegValue value;  // Set: the value; Erase: its name
};

struct ProviderEntry {
  Root root;
  Path key;
  Provider fn;
};

struct FileSig {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileSig&) const = default;
};

struct Store {
  std::mutex mu;
  std::string pathOverride;
  std::string path;  // of the loaded tree
  bool loaded = false;
  FileSig sig;
  std::unique_ptr<RegKey> tree = std::make_unique<RegKey>();
  std::vector<Change> pending;
  std::vector<ProviderEntry> providers;
  // The file was there but the system refused its reading: it is not written for the rest of
  // the session, whatever becomes of it meanwhile.
  bool refused = false;
  std::string notice;  // a file set aside or refused, until the program has told the user
};

Store& TheStore() {
  static Store* store = new Store;  // never destroyed: TRegistry objects may outlive statics
  return *store;
}

std::string DefaultPath() {
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
    base = x;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  return base + "/Veltrix/HKCU.reg";
}

std::string CurrentPath(Store& s) { return s.pathOverride.empty() ? DefaultPath() : s.pathOverride; }

FileSig StatSig(const std::string& path) {
  FileSig sig;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    sig.exists = true;
    sig.dev = st.st_dev;
    sig.ino = st.st_ino;
    sig.size = st.st_size;
    sig.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return sig;
}

// Missing: no file yet. Unparsable: not in the format, or larger than any file of ours.
// Unreadable: the system refused the read (permissions, no free descriptor, not a regular
// file); such a file is left exactly as it is.
enum class ReadResult { Missing, Ok, Unparsable, Unreadable };

ReadResult ReadFile(const std::string& path, std::string& text, std::string& why) {
  text.clear();
  // Non-blocking: a FIFO in the file's place is refused, never waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    why = std::strerror(errno);
    return ReadResult::Unreadable;
  }
  struct stat st;
  ReadResult result = ReadResult::Ok;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    result = ReadResult::Unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode)    ? "a folder, not a regular file"
          : S_ISFIFO(st.st_mode) ? "a FIFO, not a regular file"
                                 : "not a regular file";
    result = ReadResult::Unreadable;
  } else if (st.st_size > gFileLimit) {
    result = ReadResult::Unparsable;
  } else {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        result = ReadResult::Unreadable;
        break;
      }
      if (n == 0) break;
      if (text.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(gFileLimit.load())) {
        result = ReadResult::Unparsable;
        break;
      }
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return result;
}

void MakeParentDirs(const std::string& path) {
  for (std::size_t i = 1; (i = path.find('/', i)) != std::string::npos; ++i)
    ::mkdir(path.substr(0, i).c_str(), 0700);
}

// flock on the separate lock file, held from the read of the file through the rename.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    MakeParentDirs(path);
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Writes `text` as the new file through a unique temporary beside it (a symbolic link's
// target is replaced; the file's mode is kept; a new file is the user's alone).
bool ReplaceFile(const std::string& path, const std::string& text) {
  SafeFileWriter out;
  if (out.Begin(path, 0600) && out.Write(text.data(), text.size()) && out.Commit(text.size())) return true;
  std::fprintf(stderr, "registry: cannot write %s: %s\n", path.c_str(), out.Error().c_str());
  return false;
}

std::string AsideName(const std::string& path, int n) {
  KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
  return path + ".bad" + (n == 0 ? std::string() : "." + std::to_string(n));
  KV_FALSE_WARNINGS_END
}

// Keeps the file as it is under HKCU.reg.bad, .bad.1, .bad.2, ...: never over an earlier one,
// which may be the copy the user wants back. A second name for the file where the file system
// allows it (the file stays in place until its replacement is complete), else a rename.
// The name taken, or "" with `why`.
std::string SetAside(const std::string& path, bool& linked, std::string& why) {
  for (int n = 0; n < 1000; ++n) {
    const std::string bad = AsideName(path, n);
    linked = ::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, bad.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (linked) return bad;
    if (errno == EEXIST) continue;
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0) return bad;
    if (errno != EEXIST) break;
  }
  why = std::strerror(errno);
  return {};
}

// A skipped line as the notice and stderr quote it: text as it stands (tabs as blanks, cut after
// 80 bytes at a character's start); anything else, such as random bytes, as the wave-header
// messages show a file's first bytes.
std::string Clip(std::string text) {
  constexpr std::size_t kMax = 80;
  for (char& c : text)
    if (c == '\t') c = ' ';
  if (!IsPlainText(text)) return HexQuotedBytes(text);
  if (text.size() > kMax) {
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut) + "...";
  }
  return text;
}

// The file is not in the format throughout: what could be read is `kept`; the original is set
// aside and `kept` written in its place (so it is set aside once, by one program). The note for
// the user is left in `notice`.
void SetAsideAndKeep(const std::string& path, const RegKey& kept, const std::string& reason, std::string& notice) {
  bool linked = false;
  std::string why;
  const std::string bad = SetAside(path, linked, why);
  if (bad.empty()) {
    std::fprintf(stderr, "registry: %s (%s) could not be set aside: %s\n", path.c_str(), reason.c_str(),
                 why.c_str());
    return;
  }
  const bool written = ReplaceFile(path, FormatRegFile(kept));
  if (!written && linked) {
    ::unlink(bad.c_str());  // the original is still in place; the next start tries again
    return;
  }
  std::fprintf(stderr, "registry: %s: %s; the original is kept as %s\n", path.c_str(), reason.c_str(),
               bad.c_str());
  notice = "The settings file\n" + path + "\ncould not be read whole (" + reason +
           ").\n\nThe original was set aside as\n" + bad + "\nand every setting that could be read was kept.";
}

void ReportUnreadable(const std::string& path, const std::string& why) {
  std::fprintf(stderr, "registry: cannot read %s: %s; it is left as it is and not written\n", path.c_str(),
               why.c_str());
}

// Parses what it can of a file that was read; the reason for the user when a line was skipped.
bool ParseKeeping(ReadResult r, const std::string& text, RegKey& tree, std::string& reason) {
  if (r != ReadResult::Ok) {
    reason = "larger than " + std::to_string(gFileLimit >> 20) + " MB";
    return false;
  }
  RegParseProblem problem;
  if (ParseRegFileKeeping(text, tree, &problem)) return true;
  reason = problem.line == 0 ? problem.why : "line " + std::to_string(problem.line) + ": " + problem.why;
  if (!problem.text.empty()) reason += ": " + Clip(problem.text);
  return false;
}

// Reads the file into a fresh tree. A file with lines not in the format keeps the lines that
// are, and is set aside (under the file lock, after reading it once more). An unreadable file
// gives an empty tree and the reason in `refusedWhy` ("" when the file could be read).
std::unique_ptr<RegKey> LoadTree(const std::string& path, bool haveLock, std::string& refusedWhy,
                                 std::string& notice) {
  std::string text, why, reason;
  auto tree = std::make_unique<RegKey>();
  refusedWhy.clear();
  ReadResult r = ReadFile(path, text, why);
  if (r == ReadResult::Missing) return tree;
  if (r == ReadResult::Unreadable) {
    ReportUnreadable(path, why);
    refusedWhy = why;
    return tree;
  }
  if (ParseKeeping(r, text, *tree, reason)) return tree;
  std::unique_ptr<FileLock> lock;
  if (!haveLock) {
    lock = std::make_unique<FileLock>(path);
    tree = std::make_unique<RegKey>();
    r = ReadFile(path, text, why);  // another program may have just replaced it
    if (r == ReadResult::Missing) return tree;
    if (r == ReadResult::Unreadable) {
      ReportUnreadable(path, why);
      refusedWhy = why;
      return tree;
    }
    if (ParseKeeping(r, text, *tree, reason)) return tree;
  }
  SetAsideAndKeep(path, *tree, reason, notice);
  return tree;
}

void Apply(RegKey& tree, const Change& c) {
  switch (c.kind) {
    case Change::Create:
      tree.Make(c.key);
      break;
    case Change::Set:
      tree.Make(c.key).SetValue(c.value);
      break;
    case Change::Erase:
      if (RegKey* k = tree.Find(c.key)) k->DeleteValue(c.value.name);
      break;
    case Change::EraseKey:
      if (c.key.empty()) break;
      if (RegKey* parent = tree.Find(Path(c.key.begin(), c.key.end() - 1)))
        parent->subkeys.erase(FoldName(c.key.back()));
      break;
  }
}

void Load(Store& s) {
  if (s.path != CurrentPath(s)) s.refused = false;  // another file: its own verdict
  s.path = CurrentPath(s);
  s.sig = StatSig(s.path);  // taken first: a change made during the read shows next time
  std::string refusedWhy;
  s.tree = LoadTree(s.path, false, refusedWhy, s.notice);
  if (!refusedWhy.empty() && !s.refused) {
    s.refused = true;
    s.notice = "The settings file\n" + s.path + "\ncannot be read (" + refusedWhy +
               ").\n\nThe program starts with its first-run settings and writes nothing to that file "
               "while it runs.";
  }
  for (const auto& c : s.pending) Apply(*s.tree, c);
  s.loaded = true;
}

void EnsureLoaded(Store& s) {
  if (!s.loaded || s.path != CurrentPath(s)) Load(s);
}

void Record(Store& s, Change c) {
  EnsureLoaded(s);
  Apply(*s.tree, c);
  s.pending.push_back(std::move(c));
}

bool IsUnder(const Path& longer, const Path& shorter) {
  if (longer.size() < shorter.size()) return false;
  for (std::size_t i = 0; i < shorter.size(); ++i)
    if (!SameName(longer[i], shorter[i])) return false;
  return true;
}

// Which provider covers `key`: its own (copied, to be called without the store's lock,
// since a provider may take locks of its own) or one below it.
Provided FindProvider(Store& s, Root root, const Path& key, Provider* fn) {
  bool ancestor = false;
  for (const auto& p : s.providers) {
    if (p.root != root || !IsUnder(p.key, key)) continue;
    if (p.key.size() > key.size()) {
      ancestor = true;
      continue;
    }
    *fn = p.fn;
    return Provided::Key;
  }
  return ancestor ? Provided::Ancestor : Provided::No;
}

Provided Lookup(Root root, const Path& key, std::vector<RegValue>* values) {
  Store& s = TheStore();
  Provider fn;
  Provided kind;
  {
    std::lock_guard lock(s.mu);
    kind = FindProvider(s, root, key, &fn);
  }
  if (kind != Provided::Key) return kind;
  std::vector<RegValue> got;
  if (!fn(got)) return Provided::Absent;
  if (values) *values = std::move(got);
  return Provided::Key;
}

}  // namespace

bool SplitPath(const std::string& text, Path& out) {
  out.clear();
  std::string_view rest = text;
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) return true;
  for (;;) {
    const std::size_t cut = rest.find('\\');
    const std::string_view part = rest.substr(0, cut);
    if (!ValidKeyName(part) || out.size() >= kMaxKeyDepth) return false;
    out.emplace_back(part);
    if (cut == std::string_view::npos) return true;
    rest.remove_prefix(cut + 1);
  }
}

void AddProvider(Root root, const Path& key, Provider provider) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  for (auto& p : s.providers) {
    if (p.root == root && p.key.size() == key.size() && IsUnder(p.key, key)) {
      p.fn = std::move(provider);  // registering again replaces
      return;
    }
  }
  s.providers.push_back({root, key, std::move(provider)});
}

void ClearProviders() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  s.providers.clear();
}

Provided LookupProvided(Root root, const Path& key, std::vector<RegValue>* values) {
  return Lookup(root, key, values);
}

void Refresh() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (!s.loaded || s.path != CurrentPath(s) || !(StatSig(s.path) == s.sig)) Load(s);
}

bool KeyExists(Root root, const Path& key) {
  const Provided p = Lookup(root, key, nullptr);
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (p == Provided::Key || p == Provided::Ancestor) return true;
  if (p == Provided::Absent || root != Root::CurrentUser) return false;
  EnsureLoaded(s);
  return s.tree->Find(key) != nullptr;
}

bool CreateKey(const Path& key) {
  const Provided p = Lookup(Root::CurrentUser, key, nullptr);
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (p == Provided::Key || p == Provided::Ancestor) return true;
  if (p == Provided::Absent) return false;
  EnsureLoaded(s);
  if (!s.tree->Find(key)) Record(s, Change{Change::Create, key, {}});
  return true;
}

bool DeleteKey(const Path& key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  Provider unused;
  if (key.empty() || FindProvider(s, Root::CurrentUser, key, &unused) != Provided::No) return false;
  EnsureLoaded(s);
  if (!s.tree->Find(key)) return false;
  Record(s, Change{Change::EraseKey, key, {}});
  return true;
}

bool GetValue(const Path& key, const std::string& name, RegValue& out) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  EnsureLoaded(s);
  const RegKey* k = s.tree->Find(key);
  const RegValue* v = k ? k->FindValue(name) : nullptr;
  if (!v) return false;
  out = *v;
  return true;
}

std::vector<std::string> ValueNames(const Path& key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  EnsureLoaded(s);
  std::vector<std::string> names;
  if (const RegKey* k = s.tree->Find(key))
    for (const auto& v : k->values) names.push_back(v.name);
  return names;
}

std::vector<std::string> SubkeyNames(Root root, const Path& key) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  std::map<std::string, std::string> names;  // folded -> as spelled
  if (root == Root::CurrentUser) {
    EnsureLoaded(s);
    if (const RegKey* k = s.tree->Find(key))
      for (const auto& [folded, sub] : k->subkeys) names.emplace(folded, sub->name);
  }
  for (const auto& p : s.providers)
    if (p.root == root && p.key.size() > key.size() && IsUnder(p.key, key))
      names.emplace(FoldName(p.key[key.size()]), p.key[key.size()]);
  std::vector<std::string> out;
  for (auto& [folded, name] : names) out.push_back(std::move(name));
  return out;
}

void SetValue(const Path& key, const RegValue& value) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  Record(s, Change{Change::Set, key, value});
}

bool DeleteValue(const Path& key, const std::string& name) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  EnsureLoaded(s);
  const RegKey* k = s.tree->Find(key);
  if (!k || !k->FindValue(name)) return false;
  Record(s, Change{Change::Erase, key, RegValue{name, kRegNone, {}}});
  return true;
}

bool Flush() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  if (s.pending.empty()) return true;
  if (s.refused) return false;  // never written over: the file may hold what the user needs
  const std::string path = CurrentPath(s);
  FileLock fileLock(path);
  if (!fileLock.ok()) return false;
  std::string refusedWhy;
  std::unique_ptr<RegKey> tree = LoadTree(path, true, refusedWhy, s.notice);
  if (!refusedWhy.empty()) {
    s.refused = true;
    return false;
  }
  for (const auto& c : s.pending) Apply(*tree, c);
  const std::string text = FormatRegFile(*tree);
  // Never a file the reader would refuse: it would be kept aside at the next start.
  if (const off_t limit = gFileLimit; text.size() > static_cast<std::size_t>(limit)) {
    std::fprintf(stderr, "registry: the settings would exceed %lld bytes; %s is not written\n",
                 static_cast<long long>(limit), path.c_str());
    return false;
  }
  if (!ReplaceFile(path, text)) {
    std::fprintf(stderr, "registry: changes kept for the next attempt\n");
    return false;
  }
  s.tree = std::move(tree);
  s.path = path;
  s.sig = StatSig(path);
  s.loaded = true;
  s.pending.clear();
  return true;
}

std::string TakeNotice() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  return std::exchange(s.notice, std::string());
}

bool NoticePending() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  return !s.notice.empty();
}

std::string FilePath() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  return CurrentPath(s);
}

void SetFilePath(const std::string& path) {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  s.pathOverride = path;
  s.loaded = false;
  s.pending.clear();
  s.notice.clear();
  s.refused = false;
  s.tree = std::make_unique<RegKey>();
}

void SetFileLimit(std::size_t bytes) { gFileLimit = bytes == 0 ? kMaxFileSize : static_cast<off_t>(bytes); }

void Reset() {
  Store& s = TheStore();
  std::lock_guard lock(s.mu);
  s.loaded = false;
  s.pending.clear();
  s.notice.clear();
  s.refused = false;
  s.tree = std::make_unique<RegKey>();
}

}  // namespace kvreg
