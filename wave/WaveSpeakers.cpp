/*
 * Maps an EXTENSIBLE channel mask onto speaker names: kSpeakerTable names each mask bit,
 * BuildChanTable fills a table indexed by bit, and PackChanTable compacts such a table so entry i
 * describes the frame's i-th channel.
 */
#include "WaveSpeakers.h"

const std::array<TSpeakerName, kMaxExtChannels> kSpeakerTable = {{
    {"Front Left", "FL"},
    {"Front Right", "FR"},
    {"Front Center", "FC"},
    {"Low Freq. Subwoofer", "LFS"},
    {"Back Left", "BL"},
    {"Back Right", "BR"},
    {"Front Left of Center", "FLC"},
    {"Front Right of Center", "FRC"},
    {"Back Center", "BC"},
    {"Side Left", "SL"},
    {"Side Right", "SR"},
    {"Top Center", "TC"},
    {"Top Front Left", "TFL"},
    {"Top Front Center", "TFC"},
    {"Top Front Right", "TFR"},
    {"Top Back Left", "TBL"},
    {"Top Back Center", "TBC"},
    {"Top Back Right", "TBR"},
}};

// Each entry is reset first, so names from an earlier mask never remain; mask 0x3 fills entries 0
// and 1 (FL, FR) and returns 2.
int BuildChanTable(std::uint32_t ChanMask, TExtensChansArray& Table) {
  int count = 0;
  for (int k = 0; k < kMaxExtChannels; ++k) {
    Table[k] = TExtensChans{};
    if (ChanMask & (std::uint32_t{1} << k)) {
      Table[k].ChanEnum = static_cast<std::uint8_t>(k + 1);
      Table[k].ChanTxt = kSpeakerTable[k].ChanTxt;
      Table[k].ShrtTxt = kSpeakerTable[k].ShrtTxt;
      ++count;
    }
  }
  return count;
}

// Entries for bits 0, 1 and 5 become entries 0, 1 and 2, keeping bit order.
int PackChanTable(const TExtensChansArray& ByBit, TExtensChansArray& Packed) {
  TExtensChansArray out{};
  int n = 0;
  for (const TExtensChans& e : ByBit)
    if (e.ChanEnum != 0) out[n++] = e;
  Packed = out;  // through a copy: ByBit and Packed may be the same table
  return n;
}
