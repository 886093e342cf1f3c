// The file and ID3v1 fields of the decoder's record, read from the open MP3 file.
// Widget-free plain C++.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CodecContract.h"

namespace hordel2 {

// Copies s into a length-prefixed field of capacity n, whole UTF-8 characters only.
void SetShortStr(std::uint8_t& len, char* chars, std::size_t n, std::string_view s);

// ID3v1 fields from the file's last 128 bytes (block, or nullptr when the file is shorter), as the
// player's own reader takes them: text Latin-1 to UTF-8, trailing codes up to 32 removed, a year
// outside 1900..2100 as "0000", a track byte of 128 and up as 0. Without a tag the title is the
// file's name up to its first ".", artist and album "None", genre 255, and TagId is 0.
void FillTagFields(TDecGfp& rec, const unsigned char* block, const std::string& path);

// Size (capped at 32 bits), modification date as a day count, attributes. The file counts as
// read-only when this process may not write it or when its mode holds no write bit at all (the
// latter also for a process that may write anything).
void FillFileFields(TDecGfp& rec, const std::string& path, std::int64_t size, std::int64_t mtime,
                    unsigned mode);

}  // namespace hordel2
