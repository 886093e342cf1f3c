// The ID3v1 block at the end of an MP3 file: its reader, the block the tag editor writes, and
// the genre names. Fields are Latin-1 in the file and UTF-8 here.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kId3v1Size = 128;
inline constexpr int kGenreCount = 126;

struct TId3v1Fields {
  std::uint32_t TagId = 0;  // (b0 << 16) | (b1 << 8) | b2 of the block
  std::string Title, Artist, Album;
  std::string Year = "0000";
  std::string Comment;
  std::uint8_t Track = 0;
  std::uint8_t Genre = 255;
};

// True when the block starts with "TAG".
bool Id3v1Present(const std::uint8_t* Block);
// The fields of a block that starts with "TAG": texts without trailing characters of code 32
// or less, the comment over bytes 97..126, the year "0000" unless 1900..2100, the track 0 when
// its byte is 128 or more.
TId3v1Fields ReadId3v1(const std::uint8_t* Block);
// A year the reader takes as it stands: four decimal digits from 1900 to 2100.
bool Id3v1YearValid(std::string_view Year);
// A track number the tag editor takes: one or two decimal digits, 1 to 99, the range of its
// two-character field and its spinner.
bool Id3v1TrackValid(std::string_view Track);
// What a file without a tag shows: the file name (folder removed) cut before its first ".",
// artist and album "None", year "0000", genre 255.
TId3v1Fields UntaggedFields(std::string_view Path);

// The block the editor saves: 128 spaces, "TAG", the texts at 3, 33, 63, 97 and the year at
// 93, each cut to its width (30, 30, 30, 29, 4); byte 126 the track, 127 the genre. A
// character outside Latin-1 is stored as "?".
std::array<std::uint8_t, kId3v1Size> BuildId3v1(std::string_view Title, std::string_view Artist,
                                                std::string_view Album, std::string_view Year,
                                                std::string_view Comment, std::uint8_t Track,
                                                std::uint8_t Genre);

// Latin-1 bytes as UTF-8.
std::string Latin1ToUtf8(std::string_view Bytes);
// UTF-8 as Latin-1, one byte a character, "?" for one outside Latin-1 (invalid bytes are taken
// as Latin-1 themselves); at most MaxChars characters.
std::string Utf8ToLatin1(std::string_view Text, std::size_t MaxChars);

// Decodes the UTF-8 sequence at Text[i] into Cp and moves i past it; false (i unchanged) when
// the bytes there are not valid UTF-8.
bool NextUtf8(std::string_view Text, std::size_t& i, std::uint32_t& Cp);

// Name of genre Index (0..125); "INVALID" from 126 up.
std::string GenreName(int Index);
