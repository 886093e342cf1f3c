// The chunk walk that reads a wave header, over any byte source: a file on disk when one
// is opened, the working stream after an operation changed it in place. It fills the
// header model and says why a header is refused; the main window shows the message and
// the status texts. Widget-free, so it is tested and fuzzed on its own.
//
// Sound-reading rules it keeps: the RIFF pad byte after an odd-sized chunk is honoured (and
// a writer's missing pad byte recognised), no chunk body goes past its 50-byte buffer, a
// walk past the end of the source refuses, the data size is clamped to the whole frames the
// source holds (bytes after the data chunk never become samples), header offsets are 32-bit.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "WavFormat.h"

// Outcome of the walk, in the order the checks are made.
enum class TWavHdrResult : int {
  Accepted = 0,
  OpenFailed,              // the file could not be opened (silent, as opening's other failures)
  NotRiff,                 // "Invalid File Format !"
  Truncated,               // the source ends inside the RIFF header or a chunk body that is read
  NoFmtChunk,              // no "fmt " chunk before the end
  ChunkPastEnd,            // a chunk being skipped runs past the end of the source
  FmtTooLong,              // "fmt " body larger than its 50-byte buffer
  FmtTooShort,             // "fmt " body without the fields its format needs
  UnknownFormatTag,        // neither PCM (1) nor EXTENSIBLE (0xFFFE)
  PcmLayout,               // PCM other than 8/16 bits, 1/2 channels, or a wrong block align: silent
  ExtBits,                 // EXTENSIBLE with neither bits nor valid bits 16 or 24
  ExtContainer,            // EXTENSIBLE container other than 16 or 24 bits (e.g. 24 valid in 32)
  ExtValidAboveContainer,  // valid bits wider than the container
  ZeroChannels,
  TooManyChannels,  // more than 18
  BadBlockAlign,    // EXTENSIBLE block align zero or not bits / 8 x channels
  ZeroSampleRate,
  FactTooLong,    // "fact" body larger than its 50-byte buffer
  NoDataChunk,    // no "data" chunk after "fmt " (and "fact")
  HeaderTooLarge  // the first sample lies beyond what 32 bits can address
};

// The text to show in an error box (OK button); "" for Accepted and the silent refusals.
const char* WavHdrMessage(TWavHdrResult Result);
inline bool WavHdrSilent(TWavHdrResult Result) { return *WavHdrMessage(Result) == '\0'; }

enum class TWavHdrBranch { None, Pcm, Extensible };

// Hints the reader gives the edit view and the two value labels, by branch.
struct TWavHdrHints {
  const char* EditPaintBox1;
  const char* LeftStaticText1;
  const char* RightStaticText1;
};
extern const TWavHdrHints kPcmHdrHints;
extern const TWavHdrHints kExtHdrHints;

constexpr std::size_t kWavHdrChunkBufSize = 50;  // the "fmt " and "fact" body buffer

struct TWavHdrWalk {
  TWavHdrResult Result = TWavHdrResult::OpenFailed;
  TWavFileHdr Hdr;                             // complete only when accepted; as far as it got otherwise
  TWavHdrExt ExtHdr;                           // zero for PCM
  String AudioFileType;                        // the bytes at 0 (up to 4)
  String AudioDataType;                        // the RIFF form type, kept and never tested
  TWavHdrBranch Branch = TWavHdrBranch::None;  // which branch the walk entered
  std::uint64_t StreamSize = 0;
  Cardinal DeclaredDataSize = 0;  // the data chunk's own size field
  bool DataClamped = false;       // the declared size ran past the end and was cut

  // Status panels 0..8 as the walk leaves them (written while parsing, so a refused header
  // leaves them as far as it got); PanelSet[i] tells whether panel i was written at all.
  std::array<String, 9> Panels;
  std::array<bool, 9> PanelSet{};

  bool Accepted() const { return Result == TWavHdrResult::Accepted; }
  // Bytes to load: the header and the data chunk only, never what follows the data.
  std::uint64_t LoadSize() const { return std::uint64_t{Hdr.HdrSize} + Hdr.DataSize; }
};

// Reads up to Count bytes at Pos into Dst, returns the count read. May throw; the walk
// lets it pass.
using TWavReadAt = std::function<std::size_t(std::uint64_t Pos, Byte* Dst, std::size_t Count)>;

TWavHdrWalk WalkWavHeader(std::uint64_t StreamSize, const TWavReadAt& ReadAt);
TWavHdrWalk WalkWavHeader(const Byte* Data, std::size_t Size);
// Opens the file for reading, walks it and closes it on every path.
TWavHdrWalk WalkWavHeaderFile(const String& FileName);

// " Dur: mm:ss.hh" (two digits at least each), the text of status panel 8.
String FormatDurationPanel(const TDuration& D);
