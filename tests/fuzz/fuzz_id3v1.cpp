// The player's validity test and ID3v1 reader on arbitrary file bytes: never a crash, and a
// tag that was read builds a block that reads back to the same fields (the texts cut to
// their widths).
#include <cstring>

#include "FuzzSeeds.h"
#include "Id3v1.h"
#include "Mp3Check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TMp3Check c = CheckMp3Bytes(data, size, "/fuzz/My.Song.mp3", true);
  if (!c.TagRead || c.Tag.Artist == "None") return 0;
  const TId3v1Fields& f = c.Tag;
  const auto block = BuildId3v1(f.Title, f.Artist, f.Album, f.Year, f.Comment, f.Track, f.Genre);
  const TId3v1Fields back = ReadId3v1(block.data());
  KvFuzzCheck(back.Title == f.Title && back.Artist == f.Artist && back.Album == f.Album);
  KvFuzzCheck(back.Year == f.Year && back.Genre == f.Genre);
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  std::vector<std::uint8_t> mp3(400, 0);
  mp3[0] = 0xFF;
  mp3[1] = 0xFB;
  mp3[2] = 0x90;
  mp3[3] = 0x64;
  seeds.push_back(mp3);
  std::vector<std::uint8_t> tagged = mp3;
  std::vector<std::uint8_t> tag(128, ' ');
  std::memcpy(tag.data(), "TAGTitle", 8);
  std::memcpy(tag.data() + 93, "1999", 4);
  tag[126] = 3;
  tag[127] = 29;
  tagged.insert(tagged.end(), tag.begin(), tag.end());
  seeds.push_back(tagged);
  std::vector<std::uint8_t> v2(300, 0);
  std::memcpy(v2.data(), "ID3\x03\x00\x00\x00\x00\x01\x00", 10);
  v2[138] = 0xFF;
  v2[139] = 0xF3;
  v2[140] = 0x90;
  seeds.push_back(v2);
  seeds.push_back(KvFuzzHex("494433030000ffffffff"));
  return seeds;
}
