// Replacing a file so that the old one survives every failure. The bytes stream into a
// unique temporary in the target's folder; Commit checks its size, syncs it and renames it
// over the target. Every output file of both programs and of the codec libraries goes
// through it:
//
//   SafeFileWriter out;
//   if (!out.Begin(path)) report(out.Error());
//   out.Write(header, 44); out.Write(samples, n);
//   if (!out.Commit(44 + n)) report(out.SizeMismatch() ? ... : out.Error());
//
// - A symbolic link stays as it is: its final target is replaced (created, when the link
//   dangles).
// - The replaced file's mode is kept, and its owner and group where this user may set them.
// - Refused before anything is written: a target that is not a regular file, one this user
//   may not write (a read-only file, another user's file), a folder this user may not write.
// - A failure anywhere, or destruction without Commit, removes the temporary.
// - A large page-aligned piece (a whole stream's memory) is written with O_DIRECT, straight
//   from memory to the disk; a file system that refuses gets it buffered.
// - Temporaries are named ".kv2save-<pid>-XXXXXX". One left by a killed process is removed
//   by the next Begin in that folder (see RemoveStaleTemporaries).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  ~SafeFileWriter() { Abandon(); }
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Resolves Path, checks it may be replaced and creates the temporary. False, with Error(),
  // when the target or its folder refuses; nothing has been written then. A new file gets
  // NewFileMode less the umask.
  bool Begin(const std::string& Path, unsigned NewFileMode = 0666);
  // Begin for a file that must not exist: refused with EEXIST when Path names anything (a link
  // too), and Commit fails with EEXIST, keeping that file, when one was made there meanwhile.
  bool BeginNew(const std::string& Path, unsigned NewFileMode = 0666);
  // Appends Size bytes; false (with Error()) when the system wrote fewer.
  bool Write(const void* Data, std::size_t Size);
  // Overwrites bytes at Offset (a header patched once the sizes are known).
  bool WriteAt(const void* Data, std::size_t Size, std::uint64_t Offset);
  // Replaces the target when the temporary holds exactly ExpectedSize bytes. On any failure
  // the temporary is removed and the target is untouched; SizeMismatch() tells the size
  // check apart from a system error.
  bool Commit(std::uint64_t ExpectedSize);
  // Drops the temporary (nothing happens to the target). Safe to call at any time.
  void Abandon();

  bool Active() const { return FFd >= 0; }
  int Fd() const { return FFd; }
  // The file a Commit replaces (a link's final target) and the temporary now written.
  const std::string& Target() const { return FTarget; }
  const std::string& TempName() const { return FTemp; }
  std::uint64_t Written() const { return FEnd; }  // the end of the bytes written so far
  const std::string& Error() const { return FError; }
  // The system's error number of the last failure; EIO for one the system did not give (a size
  // check), 0 when nothing failed.
  int ErrorNumber() const { return FErrno; }
  bool SizeMismatch() const { return FSizeMismatch; }

  // Why Begin refuses Path ("" when it would not): for a writer that reports only that it
  // failed (a codec library's), asked again afterwards.
  static std::string RefusalFor(const std::string& Path);

  // Removes this user's temporaries in Folder whose process is gone; returns how many.
  static int RemoveStaleTemporaries(const std::string& Folder);

  // Test hook: the size the temporary is taken to have at Commit (to reach the size check);
  // an empty function restores the real size.
  static void SetSizeProbeForTests(std::function<std::uint64_t(std::uint64_t RealSize)> Probe);

 private:
  bool Start(const std::string& Path, unsigned NewFileMode, bool NoReplace);
  bool Fail(int Err);
  bool Fail(const std::string& Text);

  std::string FTarget;
  std::string FTemp;
  std::string FError;
  int FErrno = 0;
  int FFd = -1;
  std::uint64_t FEnd = 0;
  std::uint64_t FPos = 0;
  unsigned FMode = 0;
  bool FHadTarget = false;
  bool FNoReplace = false;
  unsigned FUid = 0, FGid = 0;
  bool FSizeMismatch = false;
  bool FDirect = true;  // the file system takes direct writes (until one is refused)
};

// Gives the file From the name To, never replacing a file: renamed within one file system,
// across file systems copied whole through the safe writer (named only once complete and on the
// disk) and then removed. 0 when done; else the system's error number (EEXIST when To names a
// file, EIO for a copy of the wrong size), with its text in Why when given, and From as it was.
int MoveToNewName(const std::string& From, const std::string& To, std::string* Why = nullptr);

// The mode a new file of NewFileMode gets, as Begin gives it: less the process's umask.
unsigned SavedFileMode(unsigned NewFileMode = 0666);
