/*
 * Walks a RIFF wave header over any byte source given as a size and a read-at callback.
 * TWavHdrWalker::Run checks the "RIFF" id, finds "fmt ", parses it through the PCM or EXTENSIBLE
 * branch, reads a "fact" chunk that precedes the data (EXTENSIBLE only), then finds "data" and
 * clamps its size to the bytes the source holds. Every read goes through ReadAt, which refuses a
 * range past the declared size before calling the source. Results accumulate in the caller's
 * TWavHdrWalk, so a refused walk leaves its fields filled as far as it got; the two wrappers
 * supply memory or a regular file as the source.
 */
#include "WaveChunkWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <system_error>

namespace {

// Ids other writers commonly put in a wave file; only used to tell a missing pad byte.
bool WwIsKnownChunkId(const std::uint8_t* id) {
  static const char* const kIds[] = {"fmt ", "fact", "data", "LIST", "JUNK", "junk", "PAD ", "FLLR", "fllr",
                                     "bext", "cue ", "smpl", "inst", "id3 ", "ID3 ", "PEAK", "iXML", "acid",
                                     "plst", "DISP", "cart", "umid", "minf", "elm1", "regn", "afsp", "labl",
                                     "note", "ltxt", "slnt", "wavl", "ds64", "axml", "chna", "levl", "SyLp",
                                     "strc", "_PMX", "olym", "ResU", "LGWV", "MD5 ", "CSET", "mext"};
  // Each entry is four characters plus a terminator, so comparing 4 bytes stays inside every
  // literal.
  for (const char* k : kIds)
    if (std::memcmp(id, k, 4) == 0) return true;
  return false;
}

// One walker serves one Run. FBuf is shared by the "fmt " and "fact" bodies, so the fmt fields
// must be parsed before a fact body overwrites it, which is the order Run keeps.
class TWavHdrWalker {
 public:
  TWavHdrWalker(std::uint64_t size, const TWavReadAt& readAt, TWavHdrWalk& w)
      : FSize(size), FReadAt(readAt), W(w) {}

  TWavHdrResult Run();

 private:
  bool ReadAt(std::uint64_t pos, std::uint8_t* dst, std::size_t n) {
    // Written as n > FSize - pos so pos + n cannot overflow; the pos > FSize test first keeps that
    // subtraction from wrapping. A short read from the source counts as a failure.
    if (pos > FSize || n > FSize - pos) return false;
    return FReadAt(pos, dst, n) == n;
  }
  bool KnownIdAt(std::uint64_t pos) {
    std::uint8_t id[4];
    return ReadAt(pos, id, 4) && WwIsKnownChunkId(id);
  }
  // Where the chunk after one ending at `end` (body size `size`) starts: after the pad byte
  // of an odd size, unless the writer left the pad out (only the unpadded place holds a
  // known id).
  std::uint64_t NextChunkPos(std::uint64_t end, std::uint32_t size) {
    if ((size & 1) == 0) return end;
    // Example: a chunk at 12 with body size 3 ends at 23. If 24 holds no known id but 23 does, the
    // next chunk starts at 23; when both or neither hold one, the padded place 24 wins.
    if (!KnownIdAt(end + 1) && KnownIdAt(end)) return end;
    return end + 1;
  }
  // From `pos`, finds the first chunk whose id is one of `ids`; skips the others by size.
  TWavHdrResult FindChunk(std::uint64_t& pos, std::initializer_list<const char*> ids, TWavHdrResult notFound,
                          char* foundId, std::uint32_t& bodySize);
  // The fields both branches read from "fmt " body bytes 2 to 15.
  void ReadCommonFmt(TWavFileHdr& h) const {
    h.NumChannels = wave::LoadLE16(FBuf + 2);
    h.SampleRate = wave::LoadLE32(FBuf + 4);
    h.AvgBytes = wave::LoadLE32(FBuf + 8);
    h.BlockAlign = wave::LoadLE16(FBuf + 12);
    h.BitsSample = wave::LoadLE16(FBuf + 14);
  }
  TWavHdrResult PcmBranch();
  TWavHdrResult ExtBranch(std::uint32_t fmtSize);

  std::uint64_t FSize;
  const TWavReadAt& FReadAt;
  TWavHdrWalk& W;
  std::uint8_t FBuf[kWavHdrChunkBufSize] = {};
};

TWavHdrResult TWavHdrWalker::FindChunk(std::uint64_t& pos, std::initializer_list<const char*> ids,
                                       TWavHdrResult notFound, char* foundId, std::uint32_t& bodySize) {
  for (;;) {
    std::uint8_t head[8];
    // Fewer than 8 bytes left for a chunk head ends the search with the caller's notFound, not
    // Truncated. On success pos stays at the found chunk's id.
    if (pos > FSize || FSize - pos < 8) return notFound;
    if (!ReadAt(pos, head, 8)) return TWavHdrResult::Truncated;
    bodySize = wave::LoadLE32(head + 4);
    for (const char* id : ids)
      if (std::memcmp(head, id, 4) == 0) {
        std::memcpy(foundId, head, 4);
        return TWavHdrResult::Accepted;
      }
    const std::uint64_t end = pos + 8 + bodySize;
    // An end exactly at FSize is allowed; the next pass then returns notFound. Each pass advances
    // pos by at least 8, so the loop ends.
    if (end > FSize) return TWavHdrResult::ChunkPastEnd;
    pos = NextChunkPos(end, bodySize);
  }
}

TWavHdrResult TWavHdrWalker::PcmBranch() {
  TWavFileHdr& h = W.Hdr;
  // Branch is set before any check, so a refusal still tells which branch refused.
  W.Branch = TWavHdrBranch::Pcm;
  ReadCommonFmt(h);
  // These two are malformed rather than merely unsupported: they get a reason of their own.
  if (h.NumChannels == 0) return TWavHdrResult::ZeroChannels;
  if (h.BlockAlign == 0) return TWavHdrResult::BadBlockAlign;
  // ReadTypeFor runs first, so PCM of 24 bits or 3 channels reports PcmLayout even when its block
  // align is consistent.
  if (!ReadTypeFor(kWaveFormatPcm, h.NumChannels, h.BitsSample, h.ReadType)) return TWavHdrResult::PcmLayout;
  // For stereo 16-bit the block align must be 2 * 16 / 8 = 4.
  if (h.BlockAlign != h.NumChannels * h.BitsSample / 8) return TWavHdrResult::PcmLayout;
  W.ExtHdr = TWavHdrExt{};
  if (h.SampleRate == 0) return TWavHdrResult::ZeroSampleRate;
  return TWavHdrResult::Accepted;
}

TWavHdrResult TWavHdrWalker::ExtBranch(std::uint32_t fmtSize) {
  TWavFileHdr& h = W.Hdr;
  TWavHdrExt& e = W.ExtHdr;
  W.Branch = TWavHdrBranch::Extensible;
  ReadCommonFmt(h);
  // Valid bits and the mask end at body byte 24; a shorter body would leave them unread.
  if (fmtSize < 24) return TWavHdrResult::FmtTooShort;
  e.CbSz = wave::LoadLE16(FBuf + 16);
  e.ValidBitsSample = wave::LoadLE16(FBuf + 18);
  auto is16or24 = [](std::uint16_t b) { return b == 16 || b == 24; };
  // Refuses only when neither value is 16 or 24: bits 32 with valid bits 24 passes here and is
  // refused below as ExtContainer.
  if (!is16or24(h.BitsSample) && !is16or24(e.ValidBitsSample)) return TWavHdrResult::ExtBits;
  e.ChanMask = wave::LoadLE32(FBuf + 20);
  // The sub-format is taken from the last 16 bytes of the body, not a fixed offset; for a 40-byte
  // body that is bytes 24 to 39.
  std::memcpy(e.SubFormat.data(), FBuf + fmtSize - 16, 16);
  // Samples are read as 2 or 3 bytes: any other container would be misread.
  if (!is16or24(h.BitsSample)) return TWavHdrResult::ExtContainer;
  if (e.ValidBitsSample > h.BitsSample) return TWavHdrResult::ExtValidAboveContainer;
  if (h.NumChannels == 0) return TWavHdrResult::ZeroChannels;
  if (h.NumChannels > kMaxExtChannels) return TWavHdrResult::TooManyChannels;
  // For example 6 channels of 24 bits need a block align of 24 / 8 * 6 = 18.
  if (h.BlockAlign != h.BitsSample / 8 * h.NumChannels) return TWavHdrResult::BadBlockAlign;
  if (h.SampleRate == 0) return TWavHdrResult::ZeroSampleRate;
  // The read type follows the container bits only; valid bits stay in ExtHdr.
  h.ReadType = h.BitsSample == 16 ? MC16 : MC24;
  return TWavHdrResult::Accepted;
}

TWavHdrResult TWavHdrWalker::Run() {
  TWavFileHdr& h = W.Hdr;
  W.StreamSize = FSize;

  std::uint8_t head[12];
  // A source shorter than 4 bytes reads only what it has, so AudioFileType records the short id
  // before the NotRiff refusal; an empty source reads 0 bytes and gives an empty type.
  const std::size_t idLen = FSize < 4 ? static_cast<std::size_t>(FSize) : 4;
  if (!ReadAt(0, head, idLen)) return TWavHdrResult::Truncated;
  W.AudioFileType.assign(reinterpret_cast<const char*>(head), idLen);
  if (W.AudioFileType != "RIFF") return TWavHdrResult::NotRiff;
  // A source of 4 to 11 bytes that starts with "RIFF" is Truncated here.
  if (!ReadAt(0, head, 12)) return TWavHdrResult::Truncated;
  W.AudioDataType.assign(reinterpret_cast<const char*>(head + 8), 4);

  std::uint64_t pos = 12;
  char id[4];
  std::uint32_t size = 0;
  TWavHdrResult r = FindChunk(pos, {"fmt "}, TWavHdrResult::NoFmtChunk, id, size);
  if (r != TWavHdrResult::Accepted) return r;
  W.FmtChunkPos = pos;
  const std::uint32_t fmtSize = size;
  // Checked before the body is read, so FBuf is never overrun; FmtTooShort is tested after the
  // read, so a short body that is also cut off reports Truncated.
  if (fmtSize > kWavHdrChunkBufSize) return TWavHdrResult::FmtTooLong;
  if (!ReadAt(pos + 8, FBuf, fmtSize)) return TWavHdrResult::Truncated;
  if (fmtSize < 16) return TWavHdrResult::FmtTooShort;
  h.FormatTag = wave::LoadLE16(FBuf);
  pos = NextChunkPos(pos + 8 + fmtSize, fmtSize);

  if (h.FormatTag == kWaveFormatPcm) {
    r = PcmBranch();
  } else if (h.FormatTag == kWaveFormatExtensible) {
    r = ExtBranch(fmtSize);
    if (r == TWavHdrResult::Accepted) {
      // "fact" is read when it comes before the data; writers that leave it out are accepted.
      r = FindChunk(pos, {"fact", "data"}, TWavHdrResult::NoDataChunk, id, size);
      if (r == TWavHdrResult::Accepted && std::memcmp(id, "fact", 4) == 0) {
        if (size > kWavHdrChunkBufSize) return TWavHdrResult::FactTooLong;
        // The fact body is read into FBuf and not parsed further.
        if (!ReadAt(pos + 8, FBuf, size)) return TWavHdrResult::Truncated;
        W.FactChunkPos = pos;
        pos = NextChunkPos(pos + 8 + size, size);
      }
    }
  } else {
    r = TWavHdrResult::UnknownFormatTag;
  }
  if (r != TWavHdrResult::Accepted) return r;

  r = FindChunk(pos, {"data"}, TWavHdrResult::NoDataChunk, id, size);
  if (r != TWavHdrResult::Accepted) return r;
  const std::uint64_t first = pos + 8;
  // HdrSize is the offset of the first sample byte and must fit 32 bits.
  if (first > 0xFFFFFFFFull) return TWavHdrResult::HeaderTooLarge;
  h.HdrSize = static_cast<std::uint32_t>(first);
  W.DeclaredDataSize = size;
  // first never exceeds FSize: FindChunk confirmed 8 header bytes at pos.
  const std::uint64_t avail = FSize - first;
  if (size > avail) {
    // avail < size here, so it fits 32 bits; keep whole frames only.
    h.DataSize = static_cast<std::uint32_t>(avail - avail % h.BlockAlign);
    W.DataClamped = true;
  } else {
    h.DataSize = size;
  }
  // The duration follows the clamped size, not the declared one.
  h.Duration = ComputeDuration(h.DataSize, h.BlockAlign, h.SampleRate);
  return TWavHdrResult::Accepted;
}

}  // namespace

TWavHdrWalk WalkWavHeader(std::uint64_t StreamSize, const TWavReadAt& ReadAt) {
  TWavHdrWalk w;
  TWavHdrWalker walker(StreamSize, ReadAt, w);
  // An exception from the read-at callback leaves Run and passes to the caller.
  w.Result = walker.Run();
  return w;
}

TWavHdrWalk WalkWavHeader(const std::uint8_t* Data, std::size_t Size) {
  return WalkWavHeader(Size,
                       [Data, Size](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
                         // Returns 0 at or past the end and otherwise no more than what remains.
                         if (pos >= Size) return 0;
                         const std::size_t k = n < Size - pos ? n : static_cast<std::size_t>(Size - pos);
                         if (k) std::memcpy(dst, Data + pos, k);
                         return k;
                       });
}

TWavHdrWalk WalkWavHeaderFile(const std::string& FileName) {
  // Non-blocking: a FIFO under a wave file's name is refused below, never waited on.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A default walk carries Result OpenFailed, which is also what a non-regular file gets below.
  if (fd < 0) return TWavHdrWalk{};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TWavHdrWalk{};
  }
  TWavHdrWalk w;
  try {
    w = WalkWavHeader(static_cast<std::uint64_t>(st.st_size),
                      [fd, &FileName](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
                        std::size_t done = 0;
                        while (done < n) {
                          // A read interrupted by a signal is retried; an end of file stops the
                          // loop with a short count, which ReadAt turns into a refusal.
                          const ssize_t k = ::pread(fd, dst + done, n - done, static_cast<off_t>(pos + done));
                          if (k < 0 && errno == EINTR) continue;
                          if (k < 0)
                            throw TWavReadError("Stream read error\n\r" + FileName + "\n\r" +
                                                std::generic_category().message(errno));
                          if (k == 0) break;
                          done += static_cast<std::size_t>(k);
                        }
                        return done;
                      });
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return w;
}
