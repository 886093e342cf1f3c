/*
 * Reads a header word with table lookups and arithmetic: the bit rate from its version class,
 * layer and index, the frame's byte length from that rate, a layer III header built from this
 * one's rate and mode, and a check that four bytes can start a decodable frame.
 */
#include "MpegHeader.h"

namespace hordel2 {

namespace {
// kbit/s by [lsf][layer - 1][index].
constexpr int kKbps[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
}  // namespace

int MpegHeader::Kbps() const {
  const int index = BitrateIndex();
  // Index 15 and a layer field of 0 (Layer() 4) have no table entry, so they read as 0 kbit/s, as
  // free format does.
  if (index >= 15 || Layer() < 1 || Layer() > 3) return 0;
  return kKbps[Lsf() ? 1 : 0][Layer() - 1][index];
}

int MpegHeader::FrameBytes() const {
  const long bits = 1000L * Kbps();
  // Free format and unusable headers give no byte count from their rate.
  if (bits == 0) return 0;
  if (Layer() == 1) return static_cast<int>((12 * bits / Rate() + (Padded() ? 1 : 0)) * 4);
  // MPEG-2 and 2.5 layer III frames hold 576 samples, half as many, so half the bytes: MPEG-1
  // layer III at 128 kbit/s and 44100 Hz gives 144 x 128000 / 44100 = 417 bytes, 418 padded.
  const long perSample = Layer() == 3 && Lsf() ? 72 : 144;
  return static_cast<int>(perSample * bits / Rate() + (Padded() ? 1 : 0));
}

MpegHeader MpegHeader::LayerThree(int versionBits, int bitrateIndex) const {
  MpegHeader h;
  // Layer bits 01 read as Layer() 3, and bit 16 set means no CRC; the padding bit stays clear.
  h.Word = 0xFFE00000u | static_cast<std::uint32_t>(versionBits & 3) << 19 | 1u << 17 | 1u << 16 |
           static_cast<std::uint32_t>(bitrateIndex & 15) << 12 | static_cast<std::uint32_t>(RateIndex()) << 10 |
           static_cast<std::uint32_t>(Mode()) << 6;
  return h;
}

bool LooksLikeHeader(std::uint32_t word) {
  const MpegHeader h{word};
  return (word & 0xFFE00000u) == 0xFFE00000u && h.VersionBits() != 1 && ((word >> 17) & 3) != 0 &&
         h.BitrateIndex() != 15 && h.RateIndex() != 3;
}

}  // namespace hordel2
