// The speaker table of EXTENSIBLE files and the channel tables built from a channel mask:
// bit k of a mask names speaker k. Plain C++ over the standard library only.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "WaveHeader.h"

// One entry of a channel table; ChanEnum 0 marks an empty entry.
struct TExtensChans {
  std::uint8_t ChanEnum = 0;  // speaker bit + 1
  std::string ChanTxt;        // speaker name, at most 21 characters
  std::string ShrtTxt;        // short name, at most 3 characters
};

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
int BuildChanTable(std::uint32_t ChanMask, TExtensChansArray& Table);
// Clears `Packed` and copies the non-empty entries of `ByBit`, in bit order, from entry 0:
// entry i then describes the i-th channel of a frame. Returns the number copied.
int PackChanTable(const TExtensChansArray& ByBit, TExtensChansArray& Packed);
