// Folders a running program keeps for itself (the help's index, the mixer's work files), each
// marked as the program's own by a lock file it holds for as long as it runs (flock, which the
// system lets go when the program ends, however it ends). A program that was killed leaves its
// folders behind with their locks free: a later start of the same user's program removes them
// (RemoveUnheldFolders), and never a folder that a running program holds or another user owns.
// A SIGTERM removes the program's own folders before it ends (RemoveLockedFoldersOnSigterm).
//
// Every removal goes through descriptors: entries are unlinked by name inside the folder opened
// without following links, so a link in it is removed, never followed, and a subfolder swapped
// for a link meanwhile leads nowhere outside. The lock file goes last, so a removal cut short
// leaves a folder the next sweep still knows.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

class TLockedFolder {
 public:
  TLockedFolder() = default;
  ~TLockedFolder() { Remove(); }
  TLockedFolder(const TLockedFolder&) = delete;
  TLockedFolder& operator=(const TLockedFolder&) = delete;

  // Makes the new folder Base/Prefix + six characters, mode 0700, and takes its lock file Marker
  // there (made as Marker + ".new" and renamed once held, so a Marker that others see is always
  // held while its program runs). False, with nothing left behind and errno set, when it cannot.
  bool Create(const std::string& Base, const std::string& Prefix, const std::string& Marker);
  bool IsValid() const { return FLock >= 0; }
  const std::string& Path() const { return FPath; }
  // Removes the folder with everything in it (the folder this object made, not another one put
  // under its name since), then lets its lock go.
  void Remove();

 private:
  std::string FPath;
  std::string FMarker;
  dev_t FDev = 0;
  ino_t FIno = 0;
  int FLock = -1;
};

// Removes the folders Base/Prefix* that hold Marker and that no running program holds: those of
// a program that was killed. Only folders of this process's effective user with mode 0700 (as
// Create makes them) are taken. A folder holding only Marker + ".new" (its program was killed
// while it took the lock) goes once it is ten minutes old. Nothing else is touched, and a link
// named like such a folder is not followed.
void RemoveUnheldFolders(const std::string& Base, const std::string& Prefix, const std::string& Marker);

// From now on a SIGTERM removes every locked folder of this process, then ends the process as
// the signal's default would, asking nothing. The handler only writes to a pipe; a thread of its
// own does the rest, so this holds while the user-interface thread is busy, waiting or in a modal
// loop. Safe to call more than once; false when the thread or the pipe cannot be had.
bool RemoveLockedFoldersOnSigterm();

// Called with the folder (a descriptor) and the entry's name just before each removal step on
// an entry: a subfolder opened, a file or link unlinked, a subfolder or the lock file removed.
// A test does there what another process could do at that moment. Empty: none.
void LockedFolderSetStepHookForTests(std::function<void(int Dir, const std::string& Name)> Hook);
