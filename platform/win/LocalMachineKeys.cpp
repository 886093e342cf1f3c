/*
 * Registers three HKEY_LOCAL_MACHINE registry providers whose callbacks build their values from
 * the running system: one key with no values, an NT version key from os-release and uname, and a
 * processor key from the first block of cpuinfo. The file paths are captured by value, so each run
 * of a callback reads its files afresh. The helpers in the anonymous namespace parse those files
 * line by line and report an unreadable file by returning false.
 */
#include "LocalMachineKeys.h"

#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Registry.h"

namespace {

// Trims spaces, tabs and carriage returns at both ends; a line of only those characters gives "".
std::string LmkTrim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// PRETTY_NAME of an os-release file: shell-style quoting with backslash escapes.
bool LmkPrettyName(const std::string& path, std::string& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  // Set before the loop so that a readable file with no PRETTY_NAME line still yields a name; a
  // later PRETTY_NAME line replaces an earlier one.
  out = "Linux";  // the name os-release gives when it names none
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    const std::string raw = LmkTrim(line.substr(12));
    // Counts as quoted only with at least two characters whose first and last are the same quote;
    // for example "A \"B\"" (outer quotes included) unquotes to A "B".
    if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0]) {
      std::string v;
      for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        // Inside double quotes a backslash is dropped and the next character kept as it is; the i
        // + 2 test keeps a backslash right before the closing quote. Single quotes keep every
        // backslash.
        if (raw[0] == '"' && raw[i] == '\\' && i + 2 < raw.size()) ++i;
        v += raw[i];
      }
      out = v;
    } else {
      out = raw;
    }
  }
  return true;
}

// The fields of the first processor in /proc/cpuinfo.
bool LmkFirstCpu(const std::string& path, std::map<std::string, std::string>& fields) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // A blank line ends the first processor's block once any field was read; blank lines before
    // the block are skipped.
    if (LmkTrim(line).empty()) {
      if (!fields.empty()) break;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Splits at the first colon, so a value may itself contain colons; emplace keeps the first
    // value of a key that repeats.
    fields.emplace(LmkTrim(line.substr(0, colon)), LmkTrim(line.substr(colon + 1)));
  }
  // False for an unreadable file or one with no "key: value" line.
  return !fields.empty();
}

kvreg::RegValue LmkString(const char* name, const std::string& text) {
  return kvreg::MakeStringValue(name, text);
}

}  // namespace

void RegisterLocalMachineKeysFrom(const std::string& osReleasePath, const std::string& cpuinfoPath) {
  // The key exists, but the callback adds no values.
  RegisterRegistryProvider(HKEY_LOCAL_MACHINE, "\\Software\\Microsoft\\Windows\\CurrentVersion",
                           [](std::vector<kvreg::RegValue>&) { return true; });

  RegisterRegistryProvider(
      HKEY_LOCAL_MACHINE, "\\Software\\Microsoft\\Windows NT\\CurrentVersion",
      [osReleasePath](std::vector<kvreg::RegValue>& values) {
        std::string product;
        // Tries /usr/lib/os-release when the given file cannot be opened, and only then falls back
        // to "Linux".
        if (!LmkPrettyName(osReleasePath, product) && !LmkPrettyName("/usr/lib/os-release", product))
          product = "Linux";
        utsname u{};
        ::uname(&u);
        // "6.1.0-18-amd64": version "6.1", build "0-18-amd64".
        const std::string release = u.release;
        std::size_t cut = release.find('.');
        // With one dot or none, for example "6.1" or "6", cut ends as npos: version is the whole
        // release and build is "0".
        if (cut != std::string::npos) cut = release.find('.', cut + 1);
        const std::string version = release.substr(0, cut);
        const std::string build = cut == std::string::npos ? std::string("0") : release.substr(cut + 1);
        values.push_back(LmkString("ProductName", product));
        values.push_back(LmkString("CurrentVersion", version));
        values.push_back(LmkString("CurrentBuildNumber", build));
        values.push_back(kvreg::MakeBinaryValue("DigitalProductId", nullptr, 0));
        return true;
      });

  RegisterRegistryProvider(HKEY_LOCAL_MACHINE, "\\Hardware\\Description\\System\\CentralProcessor\\0",
                           [cpuinfoPath](std::vector<kvreg::RegValue>& values) {
                             std::map<std::string, std::string> cpu;
                             // With no readable processor block the provider returns false and
                             // adds no values.
                             if (!LmkFirstCpu(cpuinfoPath, cpu)) return false;
                             utsname u{};
                             ::uname(&u);
                             std::string identifier = u.machine;
                             // The Family/Model/Stepping suffix is added only when all three
                             // fields are present; otherwise Identifier is the machine name alone,
                             // e.g. "x86_64".
                             if (cpu.count("cpu family") && cpu.count("model") && cpu.count("stepping"))
                               identifier += " Family " + cpu["cpu family"] + " Model " + cpu["model"] +
                                             " Stepping " + cpu["stepping"];
                             values.push_back(LmkString("Identifier", identifier));
                             if (cpu.count("vendor_id"))
                               values.push_back(LmkString("VendorIdentifier", cpu["vendor_id"]));
                             if (cpu.count("model name"))
                               values.push_back(LmkString("ProcessorNameString", cpu["model name"]));
                             return true;
                           });
}

void RegisterLocalMachineKeys() { RegisterLocalMachineKeysFrom("/etc/os-release", "/proc/cpuinfo"); }
