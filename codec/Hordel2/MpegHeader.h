// The fields of an MPEG audio frame header (layers I to III, MPEG-1, 2 and 2.5) that the stream's
// layout and its decoding need. Plain arithmetic on the four header bytes.
#pragma once

#include <cstdint>

namespace hordel2 {

struct MpegHeader {
  std::uint32_t Word = 0;

  int VersionBits() const { return static_cast<int>((Word >> 19) & 3); }  // 0: 2.5, 2: 2, 3: 1
  int Version() const { return VersionBits() == 3 ? 1 : VersionBits() == 2 ? 2 : 3; }
  bool Lsf() const { return VersionBits() != 3; }  // MPEG-2 or 2.5: one granule, smaller tables
  int Layer() const { return 4 - static_cast<int>((Word >> 17) & 3); }
  bool Crc() const { return ((Word >> 16) & 1) == 0; }
  int BitrateIndex() const { return static_cast<int>((Word >> 12) & 15); }
  bool FreeFormat() const { return BitrateIndex() == 0; }
  int RateIndex() const { return static_cast<int>((Word >> 10) & 3); }
  bool Padded() const { return ((Word >> 9) & 1) != 0; }
  int Mode() const { return static_cast<int>((Word >> 6) & 3); }  // 0 stereo, 1 joint, 2 dual, 3 mono
  int Channels() const { return Mode() == 3 ? 1 : 2; }
  bool Copyright() const { return ((Word >> 3) & 1) != 0; }
  bool Original() const { return ((Word >> 2) & 1) != 0; }

  int Rate() const {
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const int i = RateIndex() < 3 ? RateIndex() : 0;
    return kRates[i] >> (Version() - 1);
  }
  int Spf() const { return Layer() == 1 ? 384 : Layer() == 2 || !Lsf() ? 1152 : 576; }
  // Steps of the synthesis filter through its ring buffer: one per 32 samples.
  int Steps() const { return Spf() / 32; }
  // Bytes of layer III side information after the header, the CRC included.
  int SideInfoBytes() const {
    const int si = Lsf() ? (Channels() == 1 ? 9 : 17) : (Channels() == 1 ? 17 : 32);
    return si + (Crc() ? 2 : 0);
  }
  int Kbps() const;
  // The frame's bytes, the header included, from its rate; 0 for free format.
  int FrameBytes() const;
  // The most a layer III frame's bit reservoir may hold: what main_data_begin can state.
  int ReservoirCap() const { return Lsf() ? 255 : 511; }

  // A header of layer III with the version bits, rate index and mode of this one, no CRC, no
  // padding, the given bit-rate index.
  MpegHeader LayerThree(int versionBits, int bitrateIndex) const;
};

// Whether four bytes start a frame libmpg123 decodes: sync, a version, a layer, a rate.
bool LooksLikeHeader(std::uint32_t word);

}  // namespace hordel2
