// The player's own look at an MP3 file, without the decoder: whether it starts (after one
// optional ID3v2 tag) with an MPEG Layer III frame header, and its ID3v1 tag.
#pragma once
#include <cstdint>
#include <string>

#include "Id3v1.h"

// The nine frame-header rules in order: sync, version, layer (III only), bit-rate index 15,
// sample-rate index 3, emphasis 2. MPEG 1, 2 and 2.5 and the free format pass.
bool Mp3FrameHeaderValid(const std::uint8_t* H);

// Where the first frame header is read: 0, or past the ID3v2 tag whose 10-byte header starts
// the file (syncsafe size + 10, and 10 more for the footer of a version 4 tag that has one).
std::uint32_t Mp3FirstFrameOffset(const std::uint8_t* Head, std::size_t HeadSize);

struct TMp3Check {
  bool Valid = true;
  bool TagRead = false;  // Tag holds what the file's end showed (a tag or the untagged fields)
  bool HasTag = false;   // the file ends in an ID3v1 block
  TId3v1Fields Tag;
};

// The validity test over a file: a file that is missing, unreadable or 5 bytes or shorter
// counts as valid (the decoder decides later). With DoTag and more than 128 bytes, also reads
// the ID3v1 block (or gives the untagged fields).
TMp3Check CheckMp3File(const std::string& Path, bool DoTag);

// The same over bytes in memory (Name stands for the path in the untagged title).
TMp3Check CheckMp3Bytes(const std::uint8_t* Data, std::size_t Size, const std::string& Name, bool DoTag);

// True when the file's last 128 bytes start with "TAG" (false when it cannot be read).
bool FileHasId3v1(const std::string& Path);
