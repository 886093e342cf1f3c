#include "TagFields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace hordel2 {

namespace {

std::string Latin1ToUtf8(const unsigned char* p, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    // Latin-1 needs at most two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string TagText(const unsigned char* p, std::size_t n) {
  while (n > 0 && p[n - 1] <= 32) --n;
  return Latin1ToUtf8(p, n);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SetShortStr(std::uint8_t& len, char* chars, std::size_t n, std::string_view s) {
  // Take s as "abc" plus a two-byte character, and n as 4. k then steps back from 4 to 3, so the
  // split character is left out and len is 3.
  std::size_t k = std::min(n, s.size());
  // Never end inside a UTF-8 sequence.
  if (k < s.size())
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
  // Zeroing the whole field leaves nothing of an earlier value past len.
  std::memset(chars, 0, n);
  std::memcpy(chars, s.data(), k);
  len = static_cast<std::uint8_t>(k);
}

#define KV_SET_FIELD(field, text) SetShortStr((field).Len, (field).Chars, sizeof((field).Chars), (text))

void FillTagFields(TDecGfp& rec, const unsigned char* block, const std::string& path) {
  if (block != nullptr && std::memcmp(block, "TAG", 3) == 0) {
    // TagId holds the three tag bytes big-endian in its low 24 bits.
    rec.TagId =
        (static_cast<std::uint32_t>(block[0]) << 16) | (static_cast<std::uint32_t>(block[1]) << 8) | block[2];
    KV_SET_FIELD(rec.Title, TagText(block + 3, 30));
    KV_SET_FIELD(rec.Artist, TagText(block + 33, 30));
    KV_SET_FIELD(rec.Album, TagText(block + 63, 30));
    KV_SET_FIELD(rec.Comment, TagText(block + 97, 30));
    int year = 0;
    bool digits = true;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = block[93 + i];
      if (c < '0' || c > '9') digits = false;
      year = year * 10 + (c - '0');
    }
    // The year text is kept as found only when all four bytes are digits within the range.
    if (digits && year >= 1900 && year <= 2100)
      KV_SET_FIELD(rec.Year, std::string(reinterpret_cast<const char*>(block + 93), 4));
    else
      KV_SET_FIELD(rec.Year, "0000");
    rec.Genre = block[127];
    rec.Track = block[126] >= 128 ? 0 : block[126];
    return;
  }
  rec.TagId = 0;
  const std::string name = BaseName(path);
  // The title is the base name up to its first dot: "song.live.mp3" gives "song".
  KV_SET_FIELD(rec.Title, name.substr(0, name.find('.')));
  KV_SET_FIELD(rec.Artist, "None");
  KV_SET_FIELD(rec.Album, "None");
  KV_SET_FIELD(rec.Year, "0000");
  KV_SET_FIELD(rec.Comment, "");
  rec.Genre = 255;
  rec.Track = 0;
}

#undef KV_SET_FIELD

void FillFileFields(TDecGfp& rec, const std::string& path, std::int64_t size, std::int64_t mtime,
                    unsigned mode) {
  // Sizes of 4 GiB and up are held at the largest 32-bit value.
  rec.FileSize = size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  // Days since 1899-12-30 in local time, as a date value counts them.
  const std::time_t t = static_cast<std::time_t>(mtime);
  std::tm local{};
  localtime_r(&t, &local);
  const double localSecs = static_cast<double>(mtime) + static_cast<double>(local.tm_gmtoff);
  // 25569 is the Unix epoch's day number on that scale. Adding the zone offset makes whole days
  // turn at local midnight.
  rec.FileDate = localSecs / 86400.0 + 25569.0;
  std::uint16_t attr = 0;
  // Bit 1 marks a file that is read-only in either sense.
  if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0) attr |= 1;
  // Bit 2 marks a base name that starts with a dot.
  if (BaseName(path).rfind('.', 0) == 0) attr |= 2;
  rec.FileAttr = attr;
}

}  // namespace hordel2
