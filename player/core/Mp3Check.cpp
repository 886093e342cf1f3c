/*
 * Decides whether an MP3 starts with a plausible Layer III frame header and, on request, reads its
 * ID3v1 block. One routine runs the test over a CheckSource, which reads exact byte ranges either
 * from a file descriptor or from a memory buffer, so CheckMp3File and CheckMp3Bytes give the same
 * answer for the same bytes. A failed read of the first bytes leaves the result valid, while a
 * failed read at the frame header makes it invalid.
 */
#include "Mp3Check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Id3v2Tag.h"
#include "SysUtils.h"

namespace {

// What the test reads, from a file or from memory.
struct CheckSource {
  virtual ~CheckSource() = default;
  virtual bool Read(std::uint8_t* Dst, std::size_t Count, std::uint64_t Pos) const = 0;
};

struct FileSource : CheckSource {
  int Fd;
  explicit FileSource(int F) : Fd(F) {}
  bool Read(std::uint8_t* Dst, std::size_t Count, std::uint64_t Pos) const override {
    return ReadExactlyAt(Fd, Dst, Count, static_cast<off_t>(Pos));
  }
};

struct MemSource : CheckSource {
  const std::uint8_t* Data;
  std::size_t Size;
  MemSource(const std::uint8_t* D, std::size_t S) : Data(D), Size(S) {}
  bool Read(std::uint8_t* Dst, std::size_t Count, std::uint64_t Pos) const override {
    // Pos is checked first so that Size - Pos cannot wrap; a range ending exactly at Size is
    // allowed.
    if (Pos > Size || Count > Size - Pos) return false;
    for (std::size_t k = 0; k < Count; ++k) Dst[k] = Data[Pos + k];
    return true;
  }
};

TMp3Check CheckSourceBytes(const CheckSource& Src, std::uint64_t Size, const std::string& Name, bool DoTag) {
  TMp3Check out;
  if (Size <= 5) return out;
  std::uint8_t head[10] = {};
  // Files of 6 to 9 bytes read only 4 bytes, which can never hold an ID3v2 header, so their frame
  // header is taken at 0.
  const std::size_t headSize = Size >= 10 ? 10 : 4;
  if (!Src.Read(head, headSize, 0)) return out;
  const std::uint32_t at = Mp3FirstFrameOffset(head, headSize);
  std::uint8_t h[4] = {};
  // A frame header beyond the end reads as nothing: no sync, so not valid.
  if (at == 0) {
    for (int k = 0; k < 4; ++k) h[k] = head[k];
  } else if (!Src.Read(h, 4, at)) {
    out.Valid = false;
    return out;
  }
  if (!Mp3FrameHeaderValid(h)) {
    out.Valid = false;
    return out;
  }
  if (DoTag && Size > kId3v1Size) {
    std::uint8_t block[kId3v1Size];
    // A failed read here leaves TagRead false and Tag at its defaults; a file of exactly 128 bytes
    // is not read here at all.
    if (Src.Read(block, kId3v1Size, Size - kId3v1Size)) {
      out.HasTag = Id3v1Present(block);
      out.Tag = out.HasTag ? ReadId3v1(block) : UntaggedFields(Name);
      out.TagRead = true;
    }
  }
  return out;
}

}  // namespace

bool Mp3FrameHeaderValid(const std::uint8_t* H) {
  if (H[0] != 0xFF) return false;
  if ((H[1] & 0xE0) != 0xE0) return false;
  if ((H[1] & 0x18) == 0x08) return false;
  if ((H[1] & 0x06) == 0) return false;
  if ((H[1] & 0x06) == 0x06) return false;
  if ((H[1] & 0x06) == 0x04) return false;
  if ((H[2] & 0xF0) == 0xF0) return false;
  if ((H[2] & 0x0C) == 0x0C) return false;
  if ((H[3] & 0x03) == 0x02) return false;
  return true;
}

std::uint32_t Mp3FirstFrameOffset(const std::uint8_t* Head, std::size_t HeadSize) {
  if (HeadSize < 10 || Head[0] != 'I' || Head[1] != 'D' || Head[2] != '3') return 0;
  return Id3v2TagBytes(Head);
}

TMp3Check CheckMp3Bytes(const std::uint8_t* Data, std::size_t Size, const std::string& Name, bool DoTag) {
  return CheckSourceBytes(MemSource(Data, Size), Size, Name, DoTag);
}

TMp3Check CheckMp3File(const std::string& Path, bool DoTag) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  // An open failure, like a file that is not regular below, keeps the default valid result.
  if (fd < 0) return TMp3Check{};
  struct stat st {};
  TMp3Check out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    out = CheckSourceBytes(FileSource(fd), static_cast<std::uint64_t>(st.st_size), Path, DoTag);
  ::close(fd);
  return out;
}

bool FileHasId3v1(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::uint8_t block[kId3v1Size];
  const bool has = ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kId3v1Size) &&
                   ReadExactlyAt(fd, block, kId3v1Size, st.st_size - static_cast<off_t>(kId3v1Size)) &&
                   Id3v1Present(block);
  ::close(fd);
  return has;
}
