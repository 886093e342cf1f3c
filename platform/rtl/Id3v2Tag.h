// The ID3v2 tag at the start of an MP3 file, as both programs skip it before they look at the
// first frame header.
#pragma once
#include <cstdint>

// Head: the tag's 10-byte header ("ID3", version, revision, flags, syncsafe size). The bytes
// the tag takes from its start: the header, the size it states (the low 7 bits of each size
// byte) and, when a version 4 tag sets flag bit 4, its 10-byte footer.
inline std::uint32_t Id3v2TagBytes(const std::uint8_t* Head) {
  const std::uint32_t size = (std::uint32_t{Head[6] & 0x7Fu} << 21) | (std::uint32_t{Head[7] & 0x7Fu} << 14) |
                             (std::uint32_t{Head[8] & 0x7Fu} << 7) | (Head[9] & 0x7Fu);
  const bool footer = Head[3] == 4 && (Head[5] & 0x10) != 0;
  return size + (footer ? 20 : 10);
}
