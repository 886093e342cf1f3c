#include "WavHeaderWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

const TWavHdrHints kPcmHdrHints = {"Edit Window", "Left Channel Sample Value", "Right Channel Sample Value"};
const TWavHdrHints kExtHdrHints = {"Extensible file - Right Click to Change Channels",
                                   "Top Trace Sample Value\n\rClick to Change Channels",
                                   "Bottom Trace Sample Value\n\rClick to Change Channels"};

const char* WavHdrMessage(TWavHdrResult Result) {
  static const char* const kBits =
      "Kelvara2 only supports Extensible formats of\n\rtrue 16 or 24 bits per sample!";
  switch (Result) {
    case TWavHdrResult::Accepted:
    case TWavHdrResult::OpenFailed:
    case TWavHdrResult::PcmLayout:
      return "";
    case TWavHdrResult::NotRiff:
      return "Invalid File Format !";
    case TWavHdrResult::Truncated:
      return "Invalid File Format !\n\rThe file ends inside its header.";
    case TWavHdrResult::NoFmtChunk:
      return "Invalid File Format !\n\rNo \"fmt \" chunk found.";
    case TWavHdrResult::ChunkPastEnd:
      return "Invalid File Format !\n\rA chunk runs past the end of the file.";
    case TWavHdrResult::FmtTooLong:
      return "Invalid File Format !\n\rThe \"fmt \" chunk is too long.";
    case TWavHdrResult::FmtTooShort:
      return "Invalid File Format !\n\rThe \"fmt \" chunk is too short.";
    case TWavHdrResult::UnknownFormatTag:
      return "Kelvara2 only supports PCM or Extensible wave formats!";
    case TWavHdrResult::ExtBits:
    case TWavHdrResult::ExtContainer:
    case TWavHdrResult::ExtValidAboveContainer:
      return kBits;
    case TWavHdrResult::ZeroChannels:
      return "Invalid File Format !\n\rThe header names no channels.";
    case TWavHdrResult::TooManyChannels:
      return "Kelvara2 only supports Extensible files of up to 18 channels!";
    case TWavHdrResult::BadBlockAlign:
      return "Invalid File Format !\n\rThe block align does not match the channels and bits.";
    case TWavHdrResult::ZeroSampleRate:
      return "Invalid File Format !\n\rThe sample rate is 0.";
    case TWavHdrResult::FactTooLong:
      return "Invalid File Format !\n\rThe \"fact\" chunk is too long.";
    case TWavHdrResult::NoDataChunk:
      return "Invalid File Format !\n\rNo \"data\" chunk found.";
    case TWavHdrResult::HeaderTooLarge:
      return "Invalid File Format !\n\rThe header is too large for a wave file.";
  }
  return "";
}

String FormatDurationPanel(const TDuration& D) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " Dur: %02d:%02d.%02d", static_cast<int>(D.Mins), static_cast<int>(D.Secs),
                static_cast<int>(D.Tens));
  return buf;
}

namespace {

// Ids other writers commonly put in a wave file; only used to tell a missing pad byte.
bool WwIsKnownChunkId(const Byte* id) {
  static const char* const kIds[] = {"fmt ", "fact", "data", "LIST", "JUNK", "junk", "PAD ", "FLLR", "fllr",
                                     "bext", "cue ", "smpl", "inst", "id3 ", "ID3 ", "PEAK", "iXML", "acid",
                                     "plst", "DISP", "cart", "umid", "minf", "elm1", "regn", "afsp", "labl",
                                     "note", "ltxt", "slnt", "wavl", "ds64", "axml", "chna", "levl", "SyLp",
                                     "strc", "_PMX", "olym", "ResU", "LGWV", "MD5 ", "CSET", "mext"};
  for (const char* k : kIds)
    if (std::memcmp(id, k, 4) == 0) return true;
  return false;
}

class TWavHdrWalker {
 public:
  TWavHdrWalker(std::uint64_t size, const TWavReadAt& readAt, TWavHdrWalk& w)
      : FSize(size), FReadAt(readAt), W(w) {}

  TWavHdrResult Run();

 private:
  bool ReadAt(std::uint64_t pos, Byte* dst, std::size_t n) {
    if (pos > FSize || n > FSize - pos) return false;
    return FReadAt(pos, dst, n) == n;
  }
  bool KnownIdAt(std::uint64_t pos) {
    Byte id[4];
    return ReadAt(pos, id, 4) && WwIsKnownChunkId(id);
  }
  // Where the chunk after one ending at `end` (body size `size`) starts: after the pad byte
  // of an odd size, unless the writer left the pad out (only the unpadded place holds a
  // known id).
  std::uint64_t NextChunkPos(std::uint64_t end, Cardinal size) {
    if ((size & 1) == 0) return end;
    if (!KnownIdAt(end + 1) && KnownIdAt(end)) return end;
    return end + 1;
  }
  // From `pos`, finds the first chunk whose id is one of `ids`; skips the others by size.
  TWavHdrResult FindChunk(std::uint64_t& pos, std::initializer_list<const char*> ids, TWavHdrResult notFound,
                          char* foundId, Cardinal& bodySize);
  void SetPanel(int i, String text) {
    W.Panels[static_cast<std::size_t>(i)] = std::move(text);
    W.PanelSet[static_cast<std::size_t>(i)] = true;
  }
  TWavHdrResult PcmBranch();
  TWavHdrResult ExtBranch(Cardinal fmtSize);

  std::uint64_t FSize;
  const TWavReadAt& FReadAt;
  TWavHdrWalk& W;
  Byte FBuf[kWavHdrChunkBufSize] = {};
};

TWavHdrResult TWavHdrWalker::FindChunk(std::uint64_t& pos, std::initializer_list<const char*> ids,
                                       TWavHdrResult notFound, char* foundId, Cardinal& bodySize) {
  for (;;) {
    Byte head[8];
    if (pos > FSize || FSize - pos < 8) return notFound;
    if (!ReadAt(pos, head, 8)) return TWavHdrResult::Truncated;
    bodySize = GetLE32(head + 4);
    for (const char* id : ids)
      if (std::memcmp(head, id, 4) == 0) {
        std::memcpy(foundId, head, 4);
        return TWavHdrResult::Accepted;
      }
    const std::uint64_t end = pos + 8 + bodySize;
    if (end > FSize) return TWavHdrResult::ChunkPastEnd;
    pos = NextChunkPos(end, bodySize);
  }
}

TWavHdrResult TWavHdrWalker::PcmBranch() {
  TWavFileHdr& h = W.Hdr;
  W.Branch = TWavHdrBranch::Pcm;
  SetPanel(4, "PCM");
  h.NumChannels = GetLE16(FBuf + 2);
  if (h.NumChannels == 1) SetPanel(7, "Mono  ");
  if (h.NumChannels == 2) SetPanel(7, "Stereo");
  h.SampleRate = GetLE32(FBuf + 4);
  SetPanel(5, std::to_string(h.SampleRate) + " hz");
  h.AvgBytes = GetLE32(FBuf + 8);
  h.BlockAlign = GetLE16(FBuf + 12);
  h.BitsSample = GetLE16(FBuf + 14);
  SetPanel(6, std::to_string(h.BitsSample) + " bits");
  if (!ReadTypeFor(kWaveFormatPcm, h.NumChannels, h.BitsSample, h.ReadType)) return TWavHdrResult::PcmLayout;
  if (h.BlockAlign != h.NumChannels * h.BitsSample / 8) return TWavHdrResult::PcmLayout;
  W.ExtHdr = TWavHdrExt{};
  if (h.SampleRate == 0) return TWavHdrResult::ZeroSampleRate;
  return TWavHdrResult::Accepted;
}

TWavHdrResult TWavHdrWalker::ExtBranch(Cardinal fmtSize) {
  TWavFileHdr& h = W.Hdr;
  TWavHdrExt& e = W.ExtHdr;
  W.Branch = TWavHdrBranch::Extensible;
  SetPanel(4, "EXTENS");
  h.NumChannels = GetLE16(FBuf + 2);
  SetPanel(7, std::to_string(h.NumChannels) + " ch");
  h.SampleRate = GetLE32(FBuf + 4);
  SetPanel(5, std::to_string(h.SampleRate) + " hz");
  h.AvgBytes = GetLE32(FBuf + 8);
  h.BlockAlign = GetLE16(FBuf + 12);
  h.BitsSample = GetLE16(FBuf + 14);
  SetPanel(6, std::to_string(h.BitsSample) + " bits");
  // Valid bits and the mask end at body byte 24; a shorter body would leave them unread.
  if (fmtSize < 24) return TWavHdrResult::FmtTooShort;
  e.CbSz = GetLE16(FBuf + 16);
  e.ValidBitsSample = GetLE16(FBuf + 18);
  auto is16or24 = [](Word b) { return b == 16 || b == 24; };
  if (!is16or24(h.BitsSample) && !is16or24(e.ValidBitsSample)) return TWavHdrResult::ExtBits;
  if (h.BitsSample != e.ValidBitsSample) SetPanel(6, std::to_string(e.ValidBitsSample) + " bits");
  e.ChanMask = GetLE32(FBuf + 20);
  std::memcpy(e.SubFormat.data(), FBuf + fmtSize - 16, 16);
  // Samples are read as 2 or 3 bytes: any other container would be misread.
  if (!is16or24(h.BitsSample)) return TWavHdrResult::ExtContainer;
  if (e.ValidBitsSample > h.BitsSample) return TWavHdrResult::ExtValidAboveContainer;
  if (h.NumChannels == 0) return TWavHdrResult::ZeroChannels;
  if (h.NumChannels > kMaxExtChannels) return TWavHdrResult::TooManyChannels;
  if (h.BlockAlign != h.BitsSample / 8 * h.NumChannels) return TWavHdrResult::BadBlockAlign;
  if (h.SampleRate == 0) return TWavHdrResult::ZeroSampleRate;
  h.ReadType = h.BitsSample == 16 ? MC16 : MC24;
  return TWavHdrResult::Accepted;
}

TWavHdrResult TWavHdrWalker::Run() {
  TWavFileHdr& h = W.Hdr;
  W.StreamSize = FSize;
  SetPanel(2, std::to_string(FSize) + " bytes");

  Byte head[12];
  const std::size_t idLen = FSize < 4 ? static_cast<std::size_t>(FSize) : 4;
  if (!ReadAt(0, head, idLen)) return TWavHdrResult::Truncated;
  W.AudioFileType.assign(reinterpret_cast<const char*>(head), idLen);
  if (W.AudioFileType != "RIFF") return TWavHdrResult::NotRiff;
  if (!ReadAt(0, head, 12)) return TWavHdrResult::Truncated;
  W.AudioDataType.assign(reinterpret_cast<const char*>(head + 8), 4);

  std::uint64_t pos = 12;
  char id[4];
  Cardinal size = 0;
  TWavHdrResult r = FindChunk(pos, {"fmt "}, TWavHdrResult::NoFmtChunk, id, size);
  if (r != TWavHdrResult::Accepted) return r;
  const Cardinal fmtSize = size;
  if (fmtSize > kWavHdrChunkBufSize) return TWavHdrResult::FmtTooLong;
  if (!ReadAt(pos + 8, FBuf, fmtSize)) return TWavHdrResult::Truncated;
  if (fmtSize < 16) return TWavHdrResult::FmtTooShort;
  h.FormatTag = GetLE16(FBuf);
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
        if (!ReadAt(pos + 8, FBuf, size)) return TWavHdrResult::Truncated;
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
  if (first > 0xFFFFFFFFull) return TWavHdrResult::HeaderTooLarge;
  h.HdrSize = static_cast<Cardinal>(first);
  W.DeclaredDataSize = size;
  const std::uint64_t avail = FSize - first;
  if (size > avail) {
    // avail < size here, so it fits 32 bits; keep whole frames only.
    h.DataSize = static_cast<Cardinal>(avail - avail % h.BlockAlign);
    W.DataClamped = true;
  } else {
    h.DataSize = size;
  }
  SetPanel(1, std::to_string(h.DataSize / h.BlockAlign) + " smpl");
  h.Duration = ComputeDuration(h.DataSize, h.BlockAlign, h.SampleRate);
  SetPanel(8, FormatDurationPanel(h.Duration));
  return TWavHdrResult::Accepted;
}

}  // namespace

TWavHdrWalk WalkWavHeader(std::uint64_t StreamSize, const TWavReadAt& ReadAt) {
  TWavHdrWalk w;
  TWavHdrWalker walker(StreamSize, ReadAt, w);
  w.Result = walker.Run();
  return w;
}

TWavHdrWalk WalkWavHeader(const Byte* Data, std::size_t Size) {
  return WalkWavHeader(Size, [Data, Size](std::uint64_t pos, Byte* dst, std::size_t n) -> std::size_t {
    if (pos >= Size) return 0;
    const std::size_t k = n < Size - pos ? n : static_cast<std::size_t>(Size - pos);
    if (k) std::memcpy(dst, Data + pos, k);
    return k;
  });
}

TWavHdrWalk WalkWavHeaderFile(const String& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TWavHdrWalk{};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TWavHdrWalk{};
  }
  TWavHdrWalk w;
  try {
    w = WalkWavHeader(static_cast<std::uint64_t>(st.st_size),
                      [fd](std::uint64_t pos, Byte* dst, std::size_t n) -> std::size_t {
                        std::size_t done = 0;
                        while (done < n) {
                          const ssize_t k = ::pread(fd, dst + done, n - done, static_cast<off_t>(pos + done));
                          if (k <= 0) break;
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
