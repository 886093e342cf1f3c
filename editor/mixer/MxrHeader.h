// The mixer's wave headers: the reader of the first 100 bytes of a lane or output file, the
// format check of a lane against the output and the header of a new output file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MxrTypes.h"

// The reader looks at this many bytes only: every chunk before the first sample must lie in them.
constexpr std::size_t kMxrHeadBytes = 100;

struct TMxrHdrRead {
  bool Ok = false;
  const char* Message = "";    // the error text to show when refused; "" refuses silently
  std::string Reason;          // what the header held, shown after the file; "" when Message says it
  TMxrFormat Fmt;              // HdrSize: offset of the first sample byte
  std::uint32_t DataSize = 0;  // the data chunk's size, clamped to whole frames the file holds
};

// Head: the file's first bytes (at most kMxrHeadBytes are looked at); FileSize: the whole
// file's size. Takes PCM of 1 or 2 channels of 8 or 16 bits and EXTENSIBLE of 1 to 8
// channels in 16- or 24-bit containers whose mask names as many speakers as it has channels.
TMxrHdrRead ReadMxrHeader(const std::uint8_t* Head, std::size_t HeadLen, std::uint64_t FileSize);

// 0 when a lane of format Lane may be mixed into the output Out; otherwise the number (1 to 5)
// of the first test that failed, in the order the window checks them.
int CheckMxrLaneFormat(const TMxrFormat& Lane, const TMxrFormat& Out);
const char* MxrLaneFormatMessage(int Code);

// The header of a new output file holding DataSize bytes of samples (sizes final): the 44-byte
// PCM or the 80-byte EXTENSIBLE header.
std::vector<std::uint8_t> MakeMxrNewFileHeader(bool Extensible, std::uint16_t NumChn,
                                               std::uint32_t SampleRate, std::uint16_t Bits,
                                               std::uint32_t ChMask, std::uint32_t DataSize);
