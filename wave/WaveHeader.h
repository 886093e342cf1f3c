// The wave header model every reader and writer of wave files shares: the layout codes, the
// parsed header records, the two canonical header layouts (44-byte PCM, 80-byte EXTENSIBLE),
// the size patch and the playing time. Plain C++ over the standard library only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "WaveLE.h"

// Layout of the open file; fields that carry it as a number hold the ordinal.
enum TReadType : std::uint8_t {
  M8 = 0,    // PCM, 1 channel, 8 bits (unsigned samples)
  S8 = 1,    // PCM, 2 channels, 8 bits
  M16 = 2,   // PCM, 1 channel, 16 bits (signed)
  S16 = 3,   // PCM, 2 channels, 16 bits
  MC16 = 4,  // EXTENSIBLE, 16-bit samples, 1 to 18 channels
  MC24 = 5   // EXTENSIBLE, 24-bit samples (3 bytes, least significant first), 1 to 18 channels
};

struct TDuration {
  std::int32_t Mins = 0;
  std::int32_t Secs = 0;  // 0..59
  std::int32_t Tens = 0;  // hundredths, 0..99
};

constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint16_t kWaveFormatExtensible = 0xFFFE;
constexpr int kMaxExtChannels = 18;

// The parsed header of a wave file.
struct TWavFileHdr {
  // Offset of the first sample byte. Held in 32 bits so that data starting beyond
  // 64 KiB (a large chunk before it) is read where it is.
  std::uint32_t HdrSize = 0;
  std::uint16_t FormatTag = 0;
  std::uint16_t NumChannels = 0;
  std::uint32_t SampleRate = 0;
  std::uint32_t AvgBytes = 0;  // as stored in the file
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsSample = 0;  // container width
  std::uint32_t DataSize = 0;    // the data chunk's size, clamped to whole frames the file holds
  TReadType ReadType = M8;
  TDuration Duration;
};

// The EXTENSIBLE part of the "fmt " chunk; all zero for a PCM file.
struct TWavHdrExt {
  std::uint16_t CbSz = 0;
  std::uint16_t ValidBitsSample = 0;
  std::uint32_t ChanMask = 0;
  std::array<std::uint8_t, 16> SubFormat{};  // stored as read, never tested
};

// Layout code for a format; false when the editor does not hold that layout.
bool ReadTypeFor(std::uint16_t FormatTag, std::uint16_t NumChannels, std::uint16_t BitsSample,
                 TReadType& Out);

// Playing time of DataSize bytes: h := trunc(DataSize / BlockAlign x 100 / SampleRate) in
// double precision. Zero BlockAlign or SampleRate give zero (the reader refuses those).
TDuration ComputeDuration(std::uint32_t DataSize, std::uint16_t BlockAlign, std::uint32_t SampleRate);

// --- the canonical headers -------------------------------------------------------------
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

extern const std::array<std::uint8_t, 16> kPcmSubFormatGuid;

// The 44-byte PCM header; RIFF and data sizes 0 until patched.
// Block align = channels x bits / 8, bytes per second = block align x rate.
std::array<std::uint8_t, kPcmHdrSize> MakePcmHeader(std::uint16_t NumChannels, std::uint32_t SampleRate,
                                                    std::uint16_t BitsSample);
// The 80-byte EXTENSIBLE header with "fact" (count 0, never updated); sizes 0 until
// patched. Block align = bits / 8 x channels. ValidBits 0 means BitsSample.
std::array<std::uint8_t, kExtHdrSize> MakeExtHeader(std::uint16_t NumChannels, std::uint32_t SampleRate,
                                                    std::uint16_t BitsSample, std::uint32_t ChanMask,
                                                    std::uint16_t ValidBits = 0);

// The size patch: RIFF size at 4 := total - 8, data size at HdrSize - 4 := total - HdrSize.
// False (nothing written) when HdrSize is not inside the header bytes given or a size does not
// fit 32 bits. `Bytes` must hold at least HdrSize bytes; `TotalSize` is the whole file's size.
bool ApplySizePatch(std::uint8_t* Bytes, std::size_t Available, std::uint64_t TotalSize,
                    std::uint32_t HdrSize);
// The same on a file on disk, in place (its current size is the total). False on any failure.
bool ApplySizePatchToFile(const std::string& FileName, std::uint32_t HdrSize);

// The header-field names the editor's units use for little-endian access.
inline std::uint16_t GetLE16(const std::uint8_t* p) { return wave::LoadLE16(p); }
inline std::uint32_t GetLE32(const std::uint8_t* p) { return wave::LoadLE32(p); }
inline void PutLE16(std::uint8_t* p, std::uint16_t v) { wave::StoreLE16(p, v); }
inline void PutLE32(std::uint8_t* p, std::uint32_t v) { wave::StoreLE32(p, v); }
