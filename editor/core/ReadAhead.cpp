#include "ReadAhead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <system_error>

#include "SysUtils.h"
#include "Thread.h"
#include "WinKernel.h"

namespace {

// A stretch per thread, no smaller than this: a short file is read by one.
constexpr std::size_t kAheadStretch = std::size_t{16} << 20;
constexpr unsigned kAheadThreads = 4;  // the copy from the page cache gains little beyond

// Reads Count bytes at Offset of Fd into To; false on an error or an early end.
bool AheadReadAt(int Fd, Byte* To, std::size_t Count, std::size_t Offset) {
  while (Count > 0) {
    const ssize_t n = ::pread(Fd, To, Count, static_cast<off_t>(Offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    To += n;
    Offset += static_cast<std::size_t>(n);
    Count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the Size bytes of Fd into To in stretches on a few threads; false when any failed.
bool AheadReadSpread(int Fd, Byte* To, std::size_t Size) {
  std::atomic<bool> ok{true};
  RunInStretches(Size, kAheadStretch, kAheadThreads, [&](std::size_t From, std::size_t End) {
    if (!AheadReadAt(Fd, To + From, End - From, From)) ok = false;
  });
  return ok;
}

}  // namespace

String FileIdentity(const String& Name) {
  struct stat st {};
  if (::stat(Name.c_str(), &st) != 0) return "";
  return IntToStr(static_cast<Int64>(st.st_dev)) + ":" + IntToStr(static_cast<Int64>(st.st_ino)) + ":" +
         IntToStr(static_cast<Int64>(st.st_size)) + ":" + IntToStr(static_cast<Int64>(st.st_ctim.tv_sec)) + "." +
         IntToStr(static_cast<Int64>(st.st_ctim.tv_nsec));
}

TReadAhead::TReadAhead(const String& Name) : FName(Name) {
  try {
    FReader = std::thread(&TReadAhead::Read, this);
  } catch (const std::system_error&) {
    // no thread: the loader reads the file itself
  }
}

void TReadAhead::Wait() {
  if (FReader.joinable()) FReader.join();
}

void TReadAhead::Read() {
  const String id = FileIdentity(FName);
  if (id.empty()) return;
  const int fd = ::open(FName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof ms;
  // Only a regular file: a pipe or a device would wait for a writer.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  if (regular) GlobalMemoryStatus(&ms);
  if (regular && static_cast<std::uint64_t>(st.st_size) * 2 <= std::uint64_t{ms.dwAvailPhys / 10} * 8) {
    try {
      auto stream = std::make_unique<TMemoryStream>();
      stream->SetSizeUninitialized(st.st_size);
      if (AheadReadSpread(fd, static_cast<Byte*>(stream->Memory()), static_cast<std::size_t>(st.st_size))) {
        FStream = std::move(stream);
        FIdentity = id;
      }
    } catch (const std::exception&) {
      // no memory for it now: the loader tries, and reports what it finds
    }
  }
  ::close(fd);
}

std::unique_ptr<TMemoryStream> TReadAhead::Take(const String& Name, std::uint64_t Need) {
  Wait();
  std::unique_ptr<TMemoryStream> stream = std::move(FStream);
  if (!stream || Name != FName || static_cast<std::uint64_t>(stream->Size()) < Need ||
      FileIdentity(Name) != FIdentity)
    return nullptr;
  stream->SetSize(static_cast<Int64>(Need));  // what follows the data never becomes samples
  stream->SetPosition(0);
  return stream;
}
