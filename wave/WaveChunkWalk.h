// The chunk walk that reads a wave header, over any byte source: a file on disk, a file in
// memory, or a reader the caller supplies. It fills the header model and says why a header is
// refused; callers map the result to their own texts. Plain C++, so it is tested and fuzzed
// on its own.
//
// Reading rules it keeps: the RIFF pad byte after an odd-sized chunk is honoured (and a
// writer's missing pad byte recognised), no chunk body goes past its 50-byte buffer, a walk
// past the end of the source refuses, the data size is clamped to the whole frames the source
// holds (bytes after the data chunk never become samples), header offsets are 32-bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "WaveHeader.h"

// Outcome of the walk, in the order the checks are made.
enum class TWavHdrResult : int {
  Accepted = 0,
  OpenFailed,              // the file could not be opened
  NotRiff,                 // the first four bytes are not "RIFF"
  Truncated,               // the source ends inside the RIFF header or a chunk body that is read
  NoFmtChunk,              // no "fmt " chunk before the end
  ChunkPastEnd,            // a chunk being skipped runs past the end of the source
  FmtTooLong,              // "fmt " body larger than its 50-byte buffer
  FmtTooShort,             // "fmt " body without the fields its format needs
  UnknownFormatTag,        // neither PCM (1) nor EXTENSIBLE (0xFFFE)
  PcmLayout,               // PCM other than 8/16 bits, 1/2 channels, or a wrong (non-zero) block align
  ExtBits,                 // EXTENSIBLE with neither bits nor valid bits 16 or 24
  ExtContainer,            // EXTENSIBLE container other than 16 or 24 bits (e.g. 24 valid in 32)
  ExtValidAboveContainer,  // valid bits wider than the container
  ZeroChannels,
  TooManyChannels,  // more than 18
  BadBlockAlign,    // block align zero, or (EXTENSIBLE) not bits / 8 x channels
  ZeroSampleRate,
  FactTooLong,    // "fact" body larger than its 50-byte buffer
  NoDataChunk,    // no "data" chunk after "fmt " (and "fact")
  HeaderTooLarge  // the first sample lies beyond what 32 bits can address
};

enum class TWavHdrBranch { None, Pcm, Extensible };

constexpr std::size_t kWavHdrChunkBufSize = 50;  // the "fmt " and "fact" body buffer

struct TWavHdrWalk {
  TWavHdrResult Result = TWavHdrResult::OpenFailed;
  TWavFileHdr Hdr;                             // complete only when accepted; as far as it got otherwise
  TWavHdrExt ExtHdr;                           // zero for PCM
  std::string AudioFileType;                   // the bytes at 0 (up to 4)
  std::string AudioDataType;                   // the RIFF form type, kept and never tested
  TWavHdrBranch Branch = TWavHdrBranch::None;  // which branch the walk entered
  std::uint64_t StreamSize = 0;
  std::uint32_t DeclaredDataSize = 0;  // the data chunk's own size field
  bool DataClamped = false;            // the declared size ran past the end and was cut
  std::uint64_t FmtChunkPos = 0;       // where the "fmt " chunk's id lies (0: not found)
  std::uint64_t FactChunkPos = 0;      // where a "fact" chunk read before the data lies (0: none)

  bool Accepted() const { return Result == TWavHdrResult::Accepted; }
  // Bytes to load: the header and the data chunk only, never what follows the data.
  std::uint64_t LoadSize() const { return std::uint64_t{Hdr.HdrSize} + Hdr.DataSize; }
};

// Reads up to Count bytes at Pos into Dst, returns the count read. May throw; the walk
// lets it pass.
using TWavReadAt = std::function<std::size_t(std::uint64_t Pos, std::uint8_t* Dst, std::size_t Count)>;

TWavHdrWalk WalkWavHeader(std::uint64_t StreamSize, const TWavReadAt& ReadAt);
TWavHdrWalk WalkWavHeader(const std::uint8_t* Data, std::size_t Size);
// A read of a file that the system failed, never taken for its end: the text is the
// streams' own, "Stream read error\n\r<file>\n\r<reason>".
class TWavReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the file for reading, walks it and closes it on every path. A read the system fails
// throws TWavReadError; an early end is the walk's own refusal.
TWavHdrWalk WalkWavHeaderFile(const std::string& FileName);
