#include "SynthTemps.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "FalseWarnings.h"
#include "SysUtils.h"

namespace {

[[noreturn]] void Fail(const String& Name, bool Write) {
  const String why = SysErrorMessage(errno);
  if (Write) throw EWriteError("Stream write error\n\r" + Name + "\n\r" + why);
  throw EReadError("Stream read error\n\r" + Name + "\n\r" + why);
}

void WriteFully(int Fd, const void* P, UInt64 Offset, std::size_t N, const String& Name) {
  const auto* p = static_cast<const Byte*>(P);
  while (N > 0) {
    const ssize_t w = ::pwrite(Fd, p, N, static_cast<off_t>(Offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      Fail(Name, true);
    }
    p += w;
    Offset += static_cast<UInt64>(w);
    N -= static_cast<std::size_t>(w);
  }
}

void ReadFully(int Fd, void* P, UInt64 Offset, std::size_t N, const String& Name) {
  errno = 0;
  if (ReadExactlyAt(Fd, P, N, static_cast<Int64>(Offset))) return;
  if (errno == 0) errno = EIO;  // shorter than what was written to it
  Fail(Name, false);
}

}  // namespace

std::size_t SynthReadUpTo(int Fd, void* P, std::size_t N, UInt64 Offset, const String& Name) {
  auto* p = static_cast<Byte*>(P);
  std::size_t done = 0;
  while (done < N) {
    const ssize_t r = ::pread(Fd, p + done, N - done, static_cast<off_t>(Offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) Fail(Name, false);
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

TSynthTemps::~TSynthTemps() { DeleteAll(); }

void TSynthTemps::SetPlace(const String& Folder, const String& SourceName) {
  FFolder = Folder;
  FSource = SourceName;
}

const String& TSynthTemps::Name(TSpkr C) {
  if (FName[C].empty()) {
    // The prefix and the source's name, made unique: a file of that name may be someone else's.
    KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
    const String tail = "_" + FSource;
    String path = FFolder + "/" + SpkrPrefix(C) + "XXXXXX" + tail;
    KV_FALSE_WARNINGS_END
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    const int fd = mkstemps(buf.data(), static_cast<int>(tail.size()));
    if (fd < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + SysErrorMessage(errno));
    ::close(fd);
    FName[C] = buf.data();
  }
  return FName[C];
}

void TSynthTemps::Begin(TSpkr C) {
  const String& name = Name(C);
  if (FFd[C] >= 0) ::close(FFd[C]);
  // Not truncated when it is empty already (as Name makes it): a file truncated and written
  // again is sent to the disk as it is closed (the file system's guard for a file replaced in
  // place), and a temporary never needs the disk.
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || (st.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    FFd[C] = -1;
    throw EFCreateError("Cannot create file \"" + name + "\". " + SysErrorMessage(err));
  }
  FFd[C] = fd;
}

void TSynthTemps::WriteAt(TSpkr C, const void* P, UInt64 Offset, std::size_t N) {
  WriteFully(FFd[C], P, Offset, N, FName[C]);
}

void TSynthTemps::ReadAt(TSpkr C, void* P, UInt64 Offset, std::size_t N) {
  ReadFully(FFd[C], P, Offset, N, FName[C]);
}

void TSynthTemps::End(TSpkr C) {
  const int fd = FFd[C];
  FFd[C] = -1;
  if (::close(fd) != 0) Fail(FName[C], true);
}

void TSynthTemps::OpenScratch() {
  CloseScratch();
  // No name at all where the file system allows it; else a unique one, removed at once.
  FScratch = ::open(FFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (FScratch >= 0) return;
  String path = FFolder + "/~SYN_XXXXXX";
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back('\0');
  FScratch = mkostemp(buf.data(), O_CLOEXEC);
  if (FScratch < 0) throw EFCreateError("Cannot create file \"" + path + "\". " + SysErrorMessage(errno));
  ::unlink(buf.data());
}

void TSynthTemps::ScratchWriteAt(const void* P, UInt64 Offset, std::size_t N) {
  WriteFully(FScratch, P, Offset, N, FFolder);
}

void TSynthTemps::ScratchReadAt(void* P, UInt64 Offset, std::size_t N) {
  ReadFully(FScratch, P, Offset, N, FFolder);
}

void TSynthTemps::CloseScratch() {
  // Its pages are freed on a thread of their own: nobody waits for that. Without a thread for
  // it, they are freed here.
  const int fd = FScratch;
  FScratch = -1;
  if (fd < 0) return;
  try {
    CloseLater(fd);
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

void TSynthTemps::CloseAll() {
  for (int& fd : FFd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  CloseScratch();
}

void TSynthTemps::DeleteAll() {
  CloseAll();
  for (auto& t : FName) {
    // A file is gone before the thread that would free its pages is started: one that could
    // not start stops no other deletion.
    try {
      if (!t.empty()) DeleteFile(t);
    } catch (const std::system_error&) {
    }
    t.clear();
  }
}
