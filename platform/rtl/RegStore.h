// The process-wide registry store behind every TRegistry object.
//
// HKEY_CURRENT_USER lives in one text file ($XDG_CONFIG_HOME/Veltrix/HKCU.reg). The store
// keeps the file's tree in memory plus the list of this process's changes not yet on disk.
// Changes are committed by Flush(), which TRegistry calls when a key is closed (CloseKey,
// opening another key, changing the root, destruction) and at once after DeleteKey: holding flock on
// HKCU.reg.lock it re-reads the file, replays only this process's changes onto it, writes a temporary file in
// the same folder, syncs it and renames it over the file. So two programs closing at once both keep their
// changes and a crash leaves the old or the new file, never half. The file is re-read when it changed on disk
// (checked when a key is opened). A file with lines not in the format keeps every line that is: the original
// is set aside as HKCU.reg.bad (.bad.1, ... never over an earlier one) and the lines read are written in its
// place. A file the system refuses to read (a folder or a FIFO in its place, no permission) is
// left as it is and not written for the rest of the session; the changes then live in memory.
//
// Keys the system provides (HKEY_LOCAL_MACHINE, the window metrics) come from providers
// registered at start-up: read-only, asked for their values each time their key is opened.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "RegFile.h"

namespace kvreg {

enum class Root { CurrentUser, LocalMachine };
using Path = std::vector<std::string>;

// Fills the values of a provided key; false when the key is absent on this system.
using Provider = std::function<bool(std::vector<RegValue>& values)>;

// Splits "A\B\C" (one trailing "\" allowed) into its names; false for an empty name
// inside the path or a name the file could not hold.
bool SplitPath(const std::string& text, Path& out);

void AddProvider(Root root, const Path& key, Provider provider);
void ClearProviders();

enum class Provided { No, Key, Absent, Ancestor };
// Whether `key` is a provided key (values filled), one whose provider says absent, or a
// key above provided keys (it exists, holds no values of its own there).
Provided LookupProvided(Root root, const Path& key, std::vector<RegValue>* values);

// The file store (HKEY_CURRENT_USER). Every call takes the store's lock.
void Refresh();  // re-read the file when it changed on disk
bool KeyExists(Root root, const Path& key);
bool CreateKey(const Path& key);
bool DeleteKey(const Path& key);  // with everything under it
bool GetValue(const Path& key, const std::string& name, RegValue& out);
std::vector<std::string> ValueNames(const Path& key);
std::vector<std::string> SubkeyNames(Root root, const Path& key);  // the file's and providers' merged
void SetValue(const Path& key, const RegValue& value);
bool DeleteValue(const Path& key, const std::string& name);
bool Flush();  // false when the file could not be written (changes stay pending)

// What the user should be told about the file, once: a file with lines not in the format was
// set aside (its name and the first such line) and the lines that could be read were kept; or
// the system refused to read it (its name and why), so the program starts from first-run
// settings and nothing is written to it while the program runs. "" when there is nothing to
// tell; taking it clears it.
std::string TakeNotice();
bool NoticePending();  // whether TakeNotice has a text to give; nothing is taken

std::string FilePath();
void SetFilePath(const std::string& path);  // "" = the default; drops the in-memory state
void Reset();                               // drops the in-memory state and pending changes
void SetFileLimit(std::size_t bytes);       // the largest file read or written; 0 = 64 MB

}  // namespace kvreg
