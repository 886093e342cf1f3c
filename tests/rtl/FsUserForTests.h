// File-system checks of the calling thread made as an ordinary user. As root, the thread's
// file-system uid and gid become nobody's (65534) for the object's life, which also drops
// root's right to pass permissions; for any other user nothing changes, permissions bind
// already. Files created meanwhile belong to that user.
#pragma once
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class AsOrdinaryUser {
 public:
  static constexpr unsigned kNobody = 65534;
  AsOrdinaryUser() {
    if (::geteuid() != 0) return;
    ::setfsgid(kNobody);
    ::setfsuid(kNobody);
    FSwitched = true;
  }
  ~AsOrdinaryUser() {
    if (!FSwitched) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

  // True when the checks are now those of an ordinary user.
  static bool Active() { return ::setfsuid(static_cast<uid_t>(-1)) != 0; }

 private:
  bool FSwitched = false;
};

// Lets the ordinary user of AsOrdinaryUser reach Dir: every folder from Root down to Dir
// searchable, Dir itself writable by anyone.
inline void OpenFolderToOthers(const std::string& Root, const std::string& Dir) {
  for (std::size_t i = Root.size(); (i = Dir.find('/', i + 1)) != std::string::npos;)
    ::chmod(Dir.substr(0, i).c_str(), 0711);
  ::chmod(Root.c_str(), 0711);
  ::chmod(Dir.c_str(), 0777);
}
