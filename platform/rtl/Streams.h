// The class library's streams: an abstract TStream, a growable memory stream and a
// buffered file stream, with 64-bit sizes and positions throughout.
#pragma once
#include <cstddef>

#include "SysTypes.h"

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr Word soFromBeginning = 0;
constexpr Word soFromCurrent = 1;
constexpr Word soFromEnd = 2;

// TFileStream modes: one access mode or fmCreate, or'ed with a share mode (accepted, no effect).
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
 public:
  // Read/Write move up to Count bytes and return how many moved (short at the end).
  virtual Int64 Read(void* Buffer, Int64 Count) = 0;
  virtual Int64 Write(const void* Buffer, Int64 Count) = 0;
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;
  Int64 Seek(Int64 Offset, Word Origin) { return Seek(Offset, static_cast<TSeekOrigin>(Origin)); }

  // Exact counts or EReadError "Stream read error" / EWriteError "Stream write error" (a file
  // stream's write error names the file and the system's reason).
  void ReadBuffer(void* Buffer, Int64 Count);
  void WriteBuffer(const void* Buffer, Int64 Count);

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize) = 0;

  // Count 0: the whole source from its start; otherwise Count bytes from its position.
  // Returns the count copied; throws EReadError/EWriteError when it falls short.
  Int64 CopyFrom(TStream* Source, Int64 Count);
  Int64 CopyFrom(TStream& Source, Int64 Count) { return CopyFrom(&Source, Count); }

 protected:
  // The text of the EWriteError for a write the system refused with Err (0: no reason known).
  virtual String WriteErrorText(int Err) const;
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  using TStream::Seek;
  Int64 Size() override { return FSize; }
  // Growth keeps the old bytes (new bytes are zero); shrinking pulls Position back to the end.
  void SetSize(Int64 NewSize) override;
  // As SetSize, but bytes added are left as the allocator gives them: for a caller that
  // fills them at once (a whole file read into place), so they are not touched twice.
  void SetSizeUninitialized(Int64 NewSize);

  void* Memory() { return FMemory; }
  const void* Memory() const { return FMemory; }
  Int64 Capacity() const { return FCapacity; }
  // Never below Size; above what the machine could ever commit (memory and swap),
  // or when the allocation fails, EOutOfMemory and nothing changes.
  void SetCapacity(Int64 NewCapacity);
  void Clear();  // empty, memory released, position 0

  void LoadFromStream(TStream* Stream);  // the whole stream from its start; position 0 after
  void LoadFromStream(TStream& Stream) { LoadFromStream(&Stream); }
  void LoadFromFile(const String& FileName);  // EFOpenError, EReadError
  void SaveToStream(TStream* Stream);         // all bytes, whatever the position
  void SaveToStream(TStream& Stream) { SaveToStream(&Stream); }
  void SaveToFile(const String& FileName);  // EFCreateError, EWriteError

  // Exchanges the contents of two memory streams (a copy that is a swap).
  void Swap(TMemoryStream& Other) noexcept;

 private:
  void Reserve(Int64 Needed);  // geometric growth; EOutOfMemory on failure
  void ReleaseBlock();         // FMemory freed or kept for the next large stream

  Byte* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
  Int64 FCapacity = 0;
  std::size_t FMapLen = 0;  // a large stream's block (StreamBlocks.h): its length; else 0
};

class TFileStream : public TStream {
 public:
  // Throws EFOpenError "Cannot open file "<name>". <reason>" or, with fmCreate,
  // EFCreateError "Cannot create file "<name>". <reason>".
  TFileStream(const String& FileName, Word Mode);
  // Writes are collected in a buffer: call Flush() (or FlushToDisk()) before closing to
  // see a failure; the destructor flushes but cannot report.
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Fewer than Count bytes only where the file ends; a read the system fails throws
  // EReadError "Stream read error\n\r<file>\n\r<reason>", so no caller takes it for the end
  // (and collected writes it refuses first, EWriteError in the same form).
  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  using TStream::Seek;
  Int64 Size() override;
  // Position moves to NewSize; EWriteError when the file cannot be resized.
  void SetSize(Int64 NewSize) override;

  const String& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }
  // Writes buffered bytes out; EWriteError "Stream write error\n\r<file>\n\r<reason>" on failure,
  // as for a write WriteBuffer or SetSize cannot make.
  void Flush();
  void FlushToDisk();  // Flush, then fsync

 protected:
  String WriteErrorText(int Err) const override;

 private:
  bool FlushWrite();
  void DropReadAhead();

  String FFileName;
  int FHandle = -1;
  Int64 FPos = 0;  // logical position
  // One buffer serves either reading ahead or collecting writes, never both.
  Byte* FBuf = nullptr;
  Int64 FBufStart = 0;  // file offset of FBuf[0]
  Int64 FBufLen = 0;    // valid bytes (read mode) or dirty bytes (write mode)
  bool FBufDirty = false;
  bool FCanRead = false;
  bool FCanWrite = false;
};

// Why FileName cannot be opened for reading, as the EFOpenError of TFileStream says it (the
// file and the system's reason: "Not a regular file" for a FIFO, a device or a folder); "" when
// it opens. Never waits on a FIFO.
String FileOpenRefusal(const String& FileName);
