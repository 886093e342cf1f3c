// The editor's wave header model: the layout codes, the parsed header records, the
// speaker table and channel tables of EXTENSIBLE files, the two header layouts the
// editor writes (44-byte PCM, 80-byte EXTENSIBLE), the size patch and the duration.
// Widget-free; every operation that reads or writes wave files shares these.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "SysTypes.h"

// Layout of the open file; fields that carry it as a number hold the ordinal.
enum TReadType : Byte {
  M8 = 0,    // PCM, 1 channel, 8 bits (unsigned samples)
  S8 = 1,    // PCM, 2 channels, 8 bits
  M16 = 2,   // PCM, 1 channel, 16 bits (signed)
  S16 = 3,   // PCM, 2 channels, 16 bits
  MC16 = 4,  // EXTENSIBLE, 16-bit samples, 1 to 18 channels
  MC24 = 5   // EXTENSIBLE, 24-bit samples (3 bytes, least significant first), 1 to 18 channels
};

struct TDuration {
  Integer Mins = 0;
  Integer Secs = 0;  // 0..59
  Integer Tens = 0;  // hundredths, 0..99
};

constexpr Word kWaveFormatPcm = 1;
constexpr Word kWaveFormatExtensible = 0xFFFE;

// The parsed header of a wave file.
struct TWavFileHdr {
  // Offset of the first sample byte. Held in 32 bits so that data starting beyond
  // 64 KiB (a large chunk before it) is read where it is.
  Cardinal HdrSize = 0;
  Word FormatTag = 0;
  Word NumChannels = 0;
  Cardinal SampleRate = 0;
  Cardinal AvgBytes = 0;  // as stored in the file
  Word BlockAlign = 0;
  Word BitsSample = 0;    // container width
  Cardinal DataSize = 0;  // the data chunk's size, clamped to whole frames the file holds
  TReadType ReadType = M8;
  TDuration Duration;
};

// The EXTENSIBLE part of the "fmt " chunk; all zero for a PCM file.
struct TWavHdrExt {
  Word CbSz = 0;
  Word ValidBitsSample = 0;
  Cardinal ChanMask = 0;
  std::array<Byte, 16> SubFormat{};  // stored as read, never tested
};

// One entry of a channel table; ChanEnum 0 marks an empty entry.
struct TExtensChans {
  Byte ChanEnum = 0;  // speaker bit + 1
  String ChanTxt;     // speaker name, at most 21 characters
  String ShrtTxt;     // short name, at most 3 characters
};

constexpr int kMaxExtChannels = 18;
using TExtensChansArray = std::array<TExtensChans, kMaxExtChannels>;
// The same table under the names the channel dialogs, the converter and the mixer use.
using TInpChansArr = TExtensChansArray;
using TInpChansArrPtr = TExtensChansArray*;
using TUsedChansArr = TExtensChansArray;
using TExtChansArr = TExtensChansArray;
// A dialog's own copy of the first eight entries of a channel table.
using TInp8ChansArr = std::array<TExtensChans, 8>;

// The speaker table: entry k names speaker bit k of a channel mask.
struct TSpeakerName {
  const char* ChanTxt;
  const char* ShrtTxt;
};
extern const std::array<TSpeakerName, kMaxExtChannels> kSpeakerTable;

// Fills `Table` from a speaker mask: entry k gets bit k's names when the bit is set and is
// empty otherwise (bits 18 to 31 are ignored). Returns the number of set bits 0..17.
int BuildChanTable(Cardinal ChanMask, TExtensChansArray& Table);
// Clears `Packed` and copies the non-empty entries of `ByBit`, in bit order, from entry 0:
// entry i then describes the i-th channel of a frame. Returns the number copied.
int PackChanTable(const TExtensChansArray& ByBit, TExtensChansArray& Packed);

// Layout code for a format; false when the editor does not hold that layout.
bool ReadTypeFor(Word FormatTag, Word NumChannels, Word BitsSample, TReadType& Out);

// Playing time of DataSize bytes: h := trunc(DataSize / BlockAlign x 100 / SampleRate) in
// double precision. Zero BlockAlign or SampleRate give zero (the reader refuses those).
TDuration ComputeDuration(Cardinal DataSize, Word BlockAlign, Cardinal SampleRate);

// --- the headers the editor writes ---------------------------------------------------
constexpr std::size_t kPcmHdrSize = 44;
constexpr std::size_t kExtHdrSize = 80;

// Offsets in both canonical layouts (the separation and combination of channels rewrite
// a copied header at these).
constexpr std::size_t kHdrOffRiffSize = 4;
constexpr std::size_t kHdrOffFormatTag = 20;
constexpr std::size_t kHdrOffChannels = 22;
constexpr std::size_t kHdrOffSampleRate = 24;
constexpr std::size_t kHdrOffAvgBytes = 28;
constexpr std::size_t kHdrOffBlockAlign = 32;
constexpr std::size_t kHdrOffBitsSample = 34;
constexpr std::size_t kHdrOffValidBits = 38;     // EXTENSIBLE only
constexpr std::size_t kHdrOffChanMask = 40;      // EXTENSIBLE only
constexpr std::size_t kHdrOffPcmDataSize = 40;   // PCM only
constexpr std::size_t kHdrOffExtFactCount = 68;  // EXTENSIBLE only
constexpr std::size_t kHdrOffExtDataSize = 76;   // EXTENSIBLE only

extern const std::array<Byte, 16> kPcmSubFormatGuid;

// The 44-byte PCM header; RIFF and data sizes 0 until patched.
// Block align = channels x bits / 8, bytes per second = block align x rate.
std::array<Byte, kPcmHdrSize> MakePcmHeader(Word NumChannels, Cardinal SampleRate, Word BitsSample);
// The 80-byte EXTENSIBLE header with "fact" (count 0, never updated); sizes 0 until
// patched. Block align = bits / 8 x channels. ValidBits 0 means BitsSample.
std::array<Byte, kExtHdrSize> MakeExtHeader(Word NumChannels, Cardinal SampleRate, Word BitsSample,
                                            Cardinal ChanMask, Word ValidBits = 0);

// The size patch: RIFF size at 4 := total - 8, data size at HdrSize - 4 := total - HdrSize.
// False (nothing written) when HdrSize is not inside the header bytes given or a size does not
// fit 32 bits. `Bytes` must hold at least HdrSize bytes; `TotalSize` is the whole file's size.
bool ApplySizePatch(Byte* Bytes, std::size_t Available, std::uint64_t TotalSize, Cardinal HdrSize);
// The same on a file on disk, in place (its current size is the total). False on any failure.
bool ApplySizePatchToFile(const String& FileName, Cardinal HdrSize);

// Little-endian access for header bytes.
inline Word GetLE16(const Byte* p) { return static_cast<Word>(p[0] | (p[1] << 8)); }
inline Cardinal GetLE32(const Byte* p) {
  return Cardinal{p[0]} | (Cardinal{p[1]} << 8) | (Cardinal{p[2]} << 16) | (Cardinal{p[3]} << 24);
}
inline void PutLE16(Byte* p, Word v) {
  p[0] = static_cast<Byte>(v);
  p[1] = static_cast<Byte>(v >> 8);
}
inline void PutLE32(Byte* p, Cardinal v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<Byte>(v >> (8 * i));
}
