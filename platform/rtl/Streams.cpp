#include "Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "StreamBlocks.h"
#include "SysUtils.h"

namespace {
constexpr Int64 kStreamCopyChunk = 1 << 20;
constexpr Int64 kFileBufSize = 1 << 16;
}  // namespace

// ---- TStream ----

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  if (Count == 0) return;
  errno = 0;
  if (Write(Buffer, Count) != Count) {
    const int err = errno;
    throw EWriteError(WriteErrorText(err));
  }
}

String TStream::WriteErrorText(int) const { return "Stream write error"; }

Int64 TStream::Size() {
  const Int64 pos = Seek(0, soCurrent);
  const Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  if (Count < 0) return 0;
  auto* mem = dynamic_cast<TMemoryStream*>(Source);
  if (mem && mem != this) {
    // Straight from the source's memory: one write, no bounce buffer.
    const Int64 pos = mem->Position();
    if (pos < 0 || mem->Size() - pos < Count) throw EReadError("Stream read error");
    WriteBuffer(static_cast<const Byte*>(mem->Memory()) + pos, Count);
    mem->SetPosition(pos + Count);
    return Count;
  }
  const Int64 chunk = std::min(Count, kStreamCopyChunk);
  std::unique_ptr<Byte[]> buf(new Byte[static_cast<std::size_t>(chunk)]);
  Int64 left = Count;
  while (left > 0) {
    const Int64 n = std::min(left, chunk);
    Source->ReadBuffer(buf.get(), n);
    WriteBuffer(buf.get(), n);
    left -= n;
  }
  return Count;
}

// ---- TMemoryStream ----

TMemoryStream::~TMemoryStream() { ReleaseBlock(); }

void TMemoryStream::ReleaseBlock() {
  if (FMapLen != 0)
    kvstream::GiveBlock(FMemory, FMapLen);
  else
    std::free(FMemory);
  FMemory = nullptr;
  FMapLen = 0;
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  if (NewCapacity < FSize) NewCapacity = FSize;
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    ReleaseBlock();
    FCapacity = 0;
    return;
  }
  if (NewCapacity > kvstream::CommitLimit()) throw EOutOfMemory("Out of memory");
  const auto keep = static_cast<std::size_t>(FSize);
  if (static_cast<std::size_t>(NewCapacity) >= kvstream::kLargeBlock) {
    const std::size_t length = kvstream::BlockLength(NewCapacity);
    if (FMapLen != 0 && length <= FMapLen && length > FMapLen / 2) {
      FCapacity = NewCapacity;  // the block has room, and not twice too much
      return;
    }
    Byte* p = nullptr;
    std::size_t got = length;
    if (FMapLen != 0 && length > FMapLen && (p = kvstream::TakeBlock(length, got, false)) != nullptr) {
      // A kept block's pages are there already; the new ones of a longer mapping are not.
      if (keep != 0) std::memcpy(p, FMemory, keep);
      kvstream::GiveBlock(FMemory, FMapLen);
    } else if (FMapLen != 0) {
      got = length;
      p = kvstream::ResizeBlock(FMemory, FMapLen, length);
      if (p == nullptr) throw EOutOfMemory("Out of memory");
    } else {
      p = kvstream::TakeBlock(length, got);
      if (p == nullptr) throw EOutOfMemory("Out of memory");
      if (keep != 0) std::memcpy(p, FMemory, keep);
      std::free(FMemory);
    }
    FMemory = p;
    FMapLen = got;
    FCapacity = NewCapacity;
    return;
  }
  if (FMapLen != 0) {
    void* p = std::malloc(static_cast<std::size_t>(NewCapacity));
    if (!p) throw EOutOfMemory("Out of memory");
    if (keep != 0) std::memcpy(p, FMemory, keep);
    ReleaseBlock();
    FMemory = static_cast<Byte*>(p);
    FCapacity = NewCapacity;
    return;
  }
  void* p = std::realloc(FMemory, static_cast<std::size_t>(NewCapacity));
  if (!p) throw EOutOfMemory("Out of memory");
  FMemory = static_cast<Byte*>(p);
  FCapacity = NewCapacity;
}

void TMemoryStream::Reserve(Int64 Needed) {
  if (Needed <= FCapacity) return;
  // Grow by half again (at least to what is needed) so appending stays linear.
  Int64 grown = FCapacity + FCapacity / 2;
  if (grown < 0) grown = Needed;
  Int64 cap = std::max(Needed, grown);
  cap = (cap + 0xFFF) & ~Int64{0xFFF};
  try {
    SetCapacity(cap);
  } catch (const EOutOfMemory&) {
    if (cap == Needed) throw;
    SetCapacity(Needed);  // the generous size failed; the exact one may not
  }
}

Int64 TMemoryStream::Read(void* Buffer, Int64 Count) {
  if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  const Int64 n = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

Int64 TMemoryStream::Write(const void* Buffer, Int64 Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  const Int64 end = FPosition + Count;
  if (end > FCapacity) {
    // The source may lie in our own memory, which growing can move.
    const auto* src = static_cast<const Byte*>(Buffer);
    const bool inside = FMemory && src >= FMemory && src < FMemory + FCapacity;
    const Int64 offset = inside ? src - FMemory : 0;
    Reserve(end);
    if (inside) Buffer = FMemory + offset;
  }
  if (FPosition > FSize)  // written past the end: the gap reads as zeros
    std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
  std::memmove(FMemory + FPosition, Buffer, static_cast<std::size_t>(Count));
  if (end > FSize) FSize = end;
  FPosition = end;
  return Count;
}

Int64 TMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      FPosition = Offset;
      break;
    case soCurrent:
      FPosition += Offset;
      break;
    case soEnd:
      FPosition = FSize + Offset;
      break;
  }
  return FPosition;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) NewSize = 0;
  if (NewSize > FCapacity) Reserve(NewSize);
  if (NewSize > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(NewSize - FSize));
  FSize = NewSize;
  if (FPosition > NewSize) FPosition = NewSize;
  if (NewSize <= FCapacity / 4) {  // a large cut gives the memory back
    try {
      SetCapacity(NewSize);
    } catch (const EOutOfMemory&) {
      // keeping the larger block is harmless
    }
  }
}

void TMemoryStream::SetSizeUninitialized(Int64 NewSize) {
  if (NewSize <= FSize) {
    SetSize(NewSize);
    return;
  }
  // Exactly what is asked: a file loaded whole is not appended to, and the geometric spare
  // would only raise the peak.
  if (NewSize > FCapacity) SetCapacity(NewSize);
  FSize = NewSize;
}

void TMemoryStream::Clear() {
  ReleaseBlock();
  FSize = FPosition = FCapacity = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const Int64 n = Stream->Size();
  // Read into the exact capacity without zeroing it first; a failed read leaves it empty.
  FSize = FPosition = 0;
  SetCapacity(n);
  if (n != 0) Stream->ReadBuffer(FMemory, n);
  FSize = n;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

void TMemoryStream::SaveToStream(TStream* Stream) {
  if (FSize != 0) Stream->WriteBuffer(FMemory, FSize);
}

void TMemoryStream::SaveToFile(const String& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
  f.Flush();
}

void TMemoryStream::Swap(TMemoryStream& Other) noexcept {
  std::swap(FMemory, Other.FMemory);
  std::swap(FSize, Other.FSize);
  std::swap(FPosition, Other.FPosition);
  std::swap(FCapacity, Other.FCapacity);
  std::swap(FMapLen, Other.FMapLen);
}

// ---- TFileStream ----

TFileStream::TFileStream(const String& FileName, Word Mode) : FFileName(FileName) {
  const bool create = (Mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (Mode & 3) {
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        flags |= O_RDONLY;
        break;
    }
  }
  FCanRead = create || (Mode & 3) != fmOpenWrite;
  FCanWrite = create || (Mode & 3) != fmOpenRead;
  // Never waits: a FIFO or a device in a file's place is refused, not read.
  FHandle = ::open(FileName.c_str(), flags | O_NONBLOCK, 0666);
  String reason;
  if (FHandle >= 0) {
    struct stat st {};
    if (::fstat(FHandle, &st) == 0 && !S_ISREG(st.st_mode)) {
      reason = S_ISDIR(st.st_mode) ? SysErrorMessage(EISDIR) : String("Not a regular file");
      ::close(FHandle);
      FHandle = -1;
    } else {
      ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    }
  } else {
    reason = SysErrorMessage(errno);
  }
  if (FHandle < 0) {
    if (create) throw EFCreateError("Cannot create file \"" + FileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
  }
  FBuf = new Byte[kFileBufSize];
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) {
    FlushWrite();
    ::close(FHandle);
  }
  delete[] FBuf;
}

// Writes the collected bytes at their file offset; false when the system refused some.
bool TFileStream::FlushWrite() {
  if (!FBufDirty) return true;
  Int64 done = 0;
  while (done < FBufLen) {
    const ssize_t w = ::pwrite(FHandle, FBuf + done, static_cast<std::size_t>(FBufLen - done),
                               static_cast<off_t>(FBufStart + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      FBufDirty = false;
      FBufLen = 0;
      return false;
    }
    done += w;
  }
  FBufDirty = false;
  FBufLen = 0;
  return true;
}

void TFileStream::DropReadAhead() {
  if (!FBufDirty) FBufLen = 0;
}

String TFileStream::WriteErrorText(int Err) const {
  return "Stream write error\n\r" + FFileName + (Err != 0 ? "\n\r" + SysErrorMessage(Err) : String());
}

void TFileStream::Flush() {
  if (!FlushWrite()) {
    const int err = errno;
    throw EWriteError(WriteErrorText(err));
  }
}

void TFileStream::FlushToDisk() {
  Flush();
  if (::fsync(FHandle) != 0) {
    const int err = errno;
    throw EWriteError(WriteErrorText(err));
  }
}

// Count bytes at Offset, fewer only where the file ends. A read the system fails is never
// taken for the end: it throws the stream's error with the file and the system's reason.
static Int64 FsReadFully(int fd, Byte* dst, Int64 count, Int64 offset, const String& Name) {
  Int64 done = 0;
  while (done < count) {
    const ssize_t r =
        ::pread(fd, dst + done, static_cast<std::size_t>(count - done), static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int err = errno;
      throw EReadError("Stream read error\n\r" + Name + "\n\r" + SysErrorMessage(err));
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

Int64 TFileStream::Read(void* Buffer, Int64 Count) {
  if (Count <= 0 || FPos < 0 || !FCanRead) return 0;
  // Writes still collected go out first; if the system refuses them, this read must not pass
  // for the end of the file.
  if (FBufDirty && !FlushWrite()) {
    const int err = errno;
    throw EWriteError(WriteErrorText(err));
  }
  auto* dst = static_cast<Byte*>(Buffer);
  Int64 done = 0;
  while (done < Count) {
    // Serve from the read-ahead when the position falls inside it.
    if (FBufLen > 0 && FPos >= FBufStart && FPos < FBufStart + FBufLen) {
      const Int64 n = std::min(Count - done, FBufStart + FBufLen - FPos);
      std::memcpy(dst + done, FBuf + (FPos - FBufStart), static_cast<std::size_t>(n));
      done += n;
      FPos += n;
      continue;
    }
    const Int64 left = Count - done;
    if (left >= kFileBufSize) {  // large reads go straight to the caller's memory
      const Int64 r = FsReadFully(FHandle, dst + done, left, FPos, FFileName);
      done += r;
      FPos += r;
      break;
    }
    // The read-ahead is empty until the refill has read whole: a refill that throws must not
    // leave the old bytes standing for the new offset.
    FBufLen = 0;
    FBufStart = FPos;
    FBufLen = FsReadFully(FHandle, FBuf, kFileBufSize, FPos, FFileName);
    if (FBufLen == 0) break;
  }
  return done;
}

Int64 TFileStream::Write(const void* Buffer, Int64 Count) {
  if (Count <= 0 || FPos < 0 || !FCanWrite) return 0;
  const auto* src = static_cast<const Byte*>(Buffer);
  DropReadAhead();  // stale once we write
  // Append to the collected bytes when contiguous and room is left.
  if (FBufDirty && (FPos != FBufStart + FBufLen || FBufLen + Count > kFileBufSize)) {
    if (!FlushWrite()) return 0;
  }
  if (Count >= kFileBufSize) {
    Int64 done = 0;
    while (done < Count) {
      const ssize_t w = ::pwrite(FHandle, src + done, static_cast<std::size_t>(Count - done),
                                 static_cast<off_t>(FPos + done));
      if (w < 0 && errno == EINTR) continue;
      if (w == 0) errno = ENOSPC;  // a write that takes nothing means the device is full
      if (w <= 0) break;
      done += w;
    }
    FPos += done;
    return done;
  }
  if (!FBufDirty) {
    FBufStart = FPos;
    FBufLen = 0;
    FBufDirty = true;
  }
  std::memcpy(FBuf + FBufLen, src, static_cast<std::size_t>(Count));
  FBufLen += Count;
  FPos += Count;
  return Count;
}

Int64 TFileStream::Size() {
  struct stat st {};
  Int64 size = ::fstat(FHandle, &st) == 0 ? static_cast<Int64>(st.st_size) : 0;
  if (FBufDirty) size = std::max(size, FBufStart + FBufLen);
  return size;
}

Int64 TFileStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning:
      FPos = Offset;
      break;
    case soCurrent:
      FPos += Offset;
      break;
    case soEnd:
      FPos = Size() + Offset;
      break;
  }
  return FPos;
}

void TFileStream::SetSize(Int64 NewSize) {
  if (!FlushWrite()) {
    const int err = errno;
    throw EWriteError(WriteErrorText(err));
  }
  FBufLen = 0;
  if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) {
    const int err = NewSize < 0 ? EINVAL : errno;
    throw EWriteError(WriteErrorText(err));
  }
  FPos = NewSize;  // a file stream is left at its new end, as the class library leaves it
}

String FileOpenRefusal(const String& FileName) {
  try {
    TFileStream probe(FileName, fmOpenRead);
  } catch (const EFOpenError& e) {
    return e.Message();
  }
  return String();
}
