// The player's widget-free core: validity rules and ID3v1, playlists, slider geometry, the
// gain table, time texts, the seek arithmetic and the reasons given for files that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FileReason.h"
#include "Id3v1.h"
#include "M3u.h"
#include "Mp3Check.h"
#include "PlayerMath.h"
#include "SliderGeometry.h"
#include "TestEnv.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file start: an MPEG-1 Layer III 128 kbit/s 44.1 kHz frame header and some bytes.
Bytes Mp3Start(std::uint8_t h1 = 0xFB, std::uint8_t h2 = 0x90, std::uint8_t h3 = 0x64,
               std::size_t size = 600) {
  // Every byte after the four header bytes stays zero.
  Bytes b(size, 0);
  b[0] = 0xFF;
  b[1] = h1;
  b[2] = h2;
  b[3] = h3;
  return b;
}

Bytes Id3v1Block(const std::string& title, const std::string& year, std::uint8_t track, std::uint8_t genre,
                 const std::string& comment = "") {
  // Field offsets are those of an ID3v1 block: title at 3, artist at 33, album at 63, year at 93,
  // comment at 97, then track and genre bytes. Unused bytes stay zero.
  Bytes b(128, 0);
  std::memcpy(b.data(), "TAG", 3);
  std::memcpy(b.data() + 3, title.data(), std::min<std::size_t>(title.size(), 30));
  std::memcpy(b.data() + 33, "Artist", 6);
  // The album has trailing spaces so readers can be checked for trimming them.
  std::memcpy(b.data() + 63, "Album  ", 7);
  std::memcpy(b.data() + 93, year.data(), 4);
  std::memcpy(b.data() + 97, comment.data(), std::min<std::size_t>(comment.size(), 30));
  b[126] = track;
  b[127] = genre;
  return b;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

TEST(PlayerCore, YearsTheTagReaderTakesBack) {
  // Only exactly four digits between 1900 and 2100 inclusive are accepted; a leading space or a
  // fifth digit fails.
  for (const char* y : {"1900", "2100", "1999"}) EXPECT_TRUE(Id3v1YearValid(y)) << y;
  for (const char* y : {"1899", "2101", "20ab", "199", "19990", "", " 999", "0000"})
    EXPECT_FALSE(Id3v1YearValid(y)) << y;
}

TEST(PlayerCore, ReasonsForFilesThatFail) {
  const std::string dir = KvMakeTempSubdir("reasons");
  const std::string junk = dir + "/junk.mp3";
  std::ofstream(junk) << "not audio";
  EXPECT_EQ(DecoderOpenReason(dir + "/gone.mp3"), "No such file or directory");
  EXPECT_EQ(DecoderOpenReason(dir), "Is a directory");
  EXPECT_EQ(DecoderOpenReason(junk), "No MPEG audio stream the decoder can read");
  std::ofstream(dir + "/empty.mp3").close();
  EXPECT_EQ(DecoderOpenReason(dir + "/empty.mp3"), "The file is empty");
  // 300 characters is longer than one name may be on the file system, whatever the folder.
  EXPECT_EQ(DecoderOpenReason(dir + "/" + std::string(300, 'a')), "File name too long");
  EXPECT_EQ(CreateReason(dir + "/no/out.wav"), "No such file or directory");
  EXPECT_EQ(CreateReason(junk + "/out.wav"), "Not a directory");
  EXPECT_EQ(CreateReason(dir), "Is a directory");
  EXPECT_EQ(WriteReason(junk), "Permission denied");  // asked only for a file that counts as read-only
  // The message, then "\n\r", then the path, ": " and the reason.
  EXPECT_EQ(WithFileAndReason("Failed !", "/a/b", "Why"), "Failed !\n\r/a/b: Why");
}

}  // namespace

TEST(PlayerValidity, FrameHeaderRulesInOrder) {
  struct Row {
    std::uint8_t h0, h1, h2, h3;
    bool valid;
    const char* what;
  };
  // Each failing row changes one field of the first row's valid header, so each row tests one
  // rule. Bit-rate index 0, free format, is accepted.
  const Row rows[] = {
      {0xFF, 0xFB, 0x90, 0x64, true, "MPEG-1 Layer III"},
      {0xFF, 0xF3, 0x90, 0x64, true, "MPEG-2 Layer III"},
      {0xFF, 0xE3, 0x90, 0x64, true, "MPEG-2.5 Layer III"},
      {0xFF, 0xFB, 0x00, 0x64, true, "free format"},
      {0xFE, 0xFB, 0x90, 0x64, false, "no sync byte"},
      {0xFF, 0xDB, 0x90, 0x64, false, "sync bits of h1"},
      {0xFF, 0xEB, 0x90, 0x64, false, "reserved version"},
      {0xFF, 0xF9, 0x90, 0x64, false, "reserved layer"},
      {0xFF, 0xFF, 0x90, 0x64, false, "Layer I"},
      {0xFF, 0xFD, 0x90, 0x64, false, "Layer II"},
      {0xFF, 0xFB, 0xF0, 0x64, false, "bit-rate index 15"},
      {0xFF, 0xFB, 0x9C, 0x64, false, "reserved rate"},
      {0xFF, 0xFB, 0x90, 0x66, false, "reserved emphasis"},
  };
  for (const Row& r : rows) {
    const std::uint8_t h[4] = {r.h0, r.h1, r.h2, r.h3};
    EXPECT_EQ(Mp3FrameHeaderValid(h), r.valid) << r.what;
  }
}

TEST(PlayerValidity, Id3v2SkippedOnceToItsSyncsafeSize) {
  Bytes b(400, 0);
  std::memcpy(b.data(), "ID3\x03\x00\x00\x00\x00\x02\x01", 10);
  // The size bytes 00 00 02 01 are syncsafe, 7 bits each: 2 x 128 + 1 = 257, plus the 10-byte
  // header gives 267.
  EXPECT_EQ(Mp3FirstFrameOffset(b.data(), 10), 267u);
  b[267] = 0xFF;
  b[268] = 0xFB;
  b[269] = 0x90;
  b[270] = 0x64;
  EXPECT_TRUE(CheckMp3Bytes(b.data(), b.size(), "x.mp3", false).Valid);
  b[267] = 0;  // nothing is searched for beyond the tag
  b[271] = 0xFF;
  EXPECT_FALSE(CheckMp3Bytes(b.data(), b.size(), "x.mp3", false).Valid);
  // A size pointing past the end reads no header.
  b[8] = 0x7F;
  EXPECT_FALSE(CheckMp3Bytes(b.data(), b.size(), "x.mp3", false).Valid);
}

TEST(PlayerValidity, AVersion4TagsFooterIsSkippedWithIt) {
  Bytes b(400, 0);
  std::memcpy(b.data(), "ID3\x04\x00\x10\x00\x00\x02\x01", 10);
  // Flag 0x10 in a version 4 header adds a 10-byte footer: 267 + 10 = 277.
  EXPECT_EQ(Mp3FirstFrameOffset(b.data(), 10), 277u);
  std::memcpy(b.data() + 267, "3DI\x04\x00\x10\x00\x00\x02\x01\xFF\xFB\x90\x64", 14);
  EXPECT_TRUE(CheckMp3Bytes(b.data(), b.size(), "x.mp3", false).Valid);
  b[3] = 3;  // flag bit 4 means a footer in version 4 only
  EXPECT_EQ(Mp3FirstFrameOffset(b.data(), 10), 267u);
}

TEST(PlayerValidity, MissingShortAndUnreadableFilesPass) {
  const std::string dir = KvMakeTempSubdir("valid");
  // An absent file counts as valid, but no tag is read from it.
  EXPECT_TRUE(CheckMp3File(dir + "/absent.mp3", true).Valid);
  EXPECT_FALSE(CheckMp3File(dir + "/absent.mp3", true).TagRead);
  std::ofstream(dir + "/five.mp3") << "abcde";
  // Five bytes pass unchecked and six are checked, so the header check needs at least six bytes.
  EXPECT_TRUE(CheckMp3File(dir + "/five.mp3", true).Valid);
  std::ofstream(dir + "/six.mp3") << "abcdef";
  EXPECT_FALSE(CheckMp3File(dir + "/six.mp3", true).Valid);
  EXPECT_TRUE(CheckMp3File(dir, true).Valid);  // a folder cannot be read as a file
}

TEST(PlayerTag, FieldsOfATag) {
  Bytes b = Mp3Start();
  Append(b, Id3v1Block("Title \x01", "1999", 7, 29, "comment text"));
  const TMp3Check c = CheckMp3Bytes(b.data(), b.size(), "/m/a.mp3", true);
  ASSERT_TRUE(c.Valid && c.TagRead);
  EXPECT_EQ(c.Tag.TagId, 0x544147u);
  // The trailing space and the control byte 0x01 are stripped from the title.
  EXPECT_EQ(c.Tag.Title, "Title");
  EXPECT_EQ(c.Tag.Artist, "Artist");
  EXPECT_EQ(c.Tag.Album, "Album");
  EXPECT_EQ(c.Tag.Year, "1999");
  EXPECT_EQ(c.Tag.Comment, "comment text");  // the track byte 7 goes with the trailing controls
  EXPECT_EQ(c.Tag.Track, 7);
  EXPECT_EQ(GenreName(c.Tag.Genre), "Jazz+Funk");
  // A track byte above 32 stays part of the 30-byte comment.
  Bytes full = Id3v1Block("t", "2000", 'Z', 0, std::string(29, 'c'));
  EXPECT_EQ(ReadId3v1(full.data()).Comment, std::string(29, 'c') + "Z");
}

TEST(PlayerTag, YearTrackAndGenreEdges) {
  struct Row {
    const char* year;
    std::uint8_t track;
    const char* shownYear;
    int shownTrack;
  };
  // Each row with a bad year also has a track of 128 or more; both fall back together, to "0000"
  // and 0.
  const Row rows[] = {{"1900", 1, "1900", 1},   {"2100", 127, "2100", 127}, {"1899", 128, "0000", 0},
                      {"2101", 200, "0000", 0}, {"19a9", 255, "0000", 0},   {"    ", 0, "0000", 0}};
  for (const Row& r : rows) {
    const Bytes blk = Id3v1Block("t", r.year, r.track, 0);
    const TId3v1Fields f = ReadId3v1(blk.data());
    EXPECT_EQ(f.Year, r.shownYear) << r.year;
    EXPECT_EQ(f.Track, r.shownTrack) << r.year;
  }
  // The names are compared to the genre table's exact text, spelling included. Index 126 and above
  // give "INVALID".
  EXPECT_EQ(GenreName(0), "Blues");
  EXPECT_EQ(GenreName(12), "Other");
  EXPECT_EQ(GenreName(67), "Psychadelic");
  EXPECT_EQ(GenreName(79), "Hard Rock");
  EXPECT_EQ(GenreName(80), "Folk");
  EXPECT_EQ(GenreName(85), "Bebob");
  EXPECT_EQ(GenreName(92), "Progessive Rock");
  EXPECT_EQ(GenreName(123), "A capella");
  EXPECT_EQ(GenreName(125), "Dance Hall");
  EXPECT_EQ(GenreName(126), "INVALID");
  EXPECT_EQ(GenreName(255), "INVALID");
}

TEST(PlayerTag, UntaggedFileGetsItsNameUpToTheFirstDot) {
  Bytes b = Mp3Start();
  const TMp3Check c = CheckMp3Bytes(b.data(), b.size(), "/music/My.Song.mp3", true);
  ASSERT_TRUE(c.TagRead);
  // The title is the file name up to its first dot. Artist and album become "None", the year
  // "0000" and the genre 255.
  EXPECT_EQ(c.Tag.Title, "My");
  EXPECT_EQ(c.Tag.Artist, "None");
  EXPECT_EQ(c.Tag.Album, "None");
  EXPECT_EQ(c.Tag.Year, "0000");
  EXPECT_EQ(c.Tag.Genre, 255);
  // A dot in a folder name doesn't count, so a file name with no dot gives an empty title.
  EXPECT_EQ(UntaggedFields("/a.b/nodot").Title, "");
}

TEST(PlayerTag, LatinOneTextReadsAsUtf8) {
  Bytes blk = Id3v1Block("Caf\xE9", "2000", 1, 1);
  // The single byte E9 is taken as Latin-1 and comes back as its two-byte UTF-8 form.
  EXPECT_EQ(ReadId3v1(blk.data()).Title, "Caf\xC3\xA9");
}

TEST(PlayerTag, BlockBuilderWidthsAndCharacters) {
  const std::string c29(29, 'c');
  // The UTF-8 title is written as Latin-1: é fits in one byte, € becomes '?'. The 40-character
  // artist is cut to 30.
  auto b = BuildId3v1("T\xC3\xA9\xE2\x82\xAC", std::string(40, 'a'), "Al", "1984", c29, 5, 125);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 3), "TAG");
  EXPECT_EQ(b[3], 'T');
  EXPECT_EQ(b[4], 0xE9);  // Latin-1
  EXPECT_EQ(b[5], '?');   // the euro sign is not Latin-1
  EXPECT_EQ(b[6], ' ');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 33), 30), std::string(30, 'a'));
  EXPECT_EQ(b[63], 'A');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 93), 4), "1984");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 97), 29), c29);
  EXPECT_EQ(b[126], 5);
  EXPECT_EQ(b[127], 125);
  auto shortComment = BuildId3v1("", "", "", "", "hi", 0, 0);
  // A short comment is padded with spaces through byte 125, the byte before the track.
  EXPECT_EQ(shortComment[125], ' ');
  // What the builder writes reads back.
  const TId3v1Fields f = ReadId3v1(b.data());
  // The padding spaces after '?' are trimmed when the block is read back.
  EXPECT_EQ(f.Title, "T\xC3\xA9?");
  EXPECT_EQ(f.Track, 5);
}

TEST(PlayerM3u, LineRules) {
  struct Row {
    std::string line;
    bool ok;
  };
  // The limit counts characters, not bytes: this line is 256 bytes but passes.
  std::string accented(254, 'a');
  accented += "\xC3\xA9";  // 255 characters, 256 bytes
  // The characters ? * " < > | and tab make a line invalid; backslash and colon don't.
  const Row rows[] = {
      {std::string(255, 'a'), true},
      {std::string(256, 'a'), false},
      {accented, true},
      {"/music/a.mp3", true},
      {"/music/caf\xC3\xA9.mp3", true},
      {"/music/\xE6\x97\xA5.mp3", true},
      {"/music/a?.mp3", false},
      {"/music/a.mp3?", false},
      {"a*b", false},
      {"a\"b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {std::string("a\tb"), false},
      {"a\\b:c", true},
  };
  for (const Row& r : rows) EXPECT_EQ(M3uLineValid(r.line), r.ok) << r.line;
}

TEST(PlayerM3u, ReadingStopsAtEmptyOrInvalidLines) {
  // "/b.mp3\n" followed by "\r\n" yields an empty line, so reading stops there and /c.mp3 is never
  // read.
  TM3uRead r = ReadM3u("/a.mp3\r\n/b.mp3\n\r\n/c.mp3\r\n");
  EXPECT_EQ(r.Lines, (std::vector<std::string>{"/a.mp3", "/b.mp3"}));
  EXPECT_EQ(r.Stop, TM3uStop::EmptyLine);
  // An invalid line ends the read, and later valid lines are dropped too.
  r = ReadM3u("/a.mp3\n/b?.mp3\n/c.mp3");
  EXPECT_EQ(r.Lines, (std::vector<std::string>{"/a.mp3"}));
  EXPECT_EQ(r.Stop, TM3uStop::Invalid);
  r = ReadM3u("/a.mp3\n/last.mp3");
  EXPECT_EQ(r.Lines.size(), 2u);
  EXPECT_EQ(r.Stop, TM3uStop::End);
  r = ReadM3u("/caf\xE9.mp3\r\n");  // Latin-1
  ASSERT_EQ(r.Lines.size(), 1u);
  EXPECT_EQ(r.Lines[0], "/caf\xC3\xA9.mp3");
  EXPECT_TRUE(ReadM3u("").Lines.empty());
}

TEST(PlayerM3u, WrittenAsUtf8WithCrLfAndReadBack) {
  const std::vector<std::string> lines = {"/m/caf\xC3\xA9.mp3", "rel.mp3"};
  const std::string bytes = WriteM3u(lines);
  // Each line ends with CRLF, the last one included.
  EXPECT_EQ(bytes, "/m/caf\xC3\xA9.mp3\r\nrel.mp3\r\n");
  EXPECT_EQ(ReadM3u(bytes).Lines, lines);
}

TEST(PlayerSlider, PlayerGeometryAtTheMiddle) {
  // X = 200 / 400 x (340 − 12) = 164. The thumb's hit area is x from X+1 to X+10 and y from 2 to
  // 26, edges excluded.
  const TSliderLayout l = SliderLayout(340, 12, 25, 200, 0, 400);
  EXPECT_EQ(l.X, 164);
  EXPECT_FALSE(l.ThumbBounds.Contains(164, 10));
  EXPECT_TRUE(l.ThumbBounds.Contains(165, 2));
  EXPECT_TRUE(l.ThumbBounds.Contains(174, 26));
  EXPECT_FALSE(l.ThumbBounds.Contains(175, 10));
  EXPECT_FALSE(l.ThumbBounds.Contains(170, 1));
  EXPECT_FALSE(l.ThumbBounds.Contains(170, 27));
  // At the maximum, X reaches 340 − 12 = 328.
  EXPECT_EQ(SliderLayout(340, 12, 25, 400, 0, 400).X, 328);
  EXPECT_EQ(SliderLayout(340, 12, 25, 1, 0, 400).X, 0);  // truncation
}

TEST(PlayerSlider, DragMapping) {
  // Moving 82 px maps to 82 x 400 / 328 = 100 steps, so 200 becomes 300.
  EXPECT_EQ(SliderDragH(200, 170, 252, 0, 400, 340, 12), 300);
  EXPECT_EQ(SliderDragH(200, 170, 169, 0, 400, 340, 12), 199);  // -400/328 truncates toward zero
  EXPECT_EQ(SliderDragH(0, 5, 6, 0, 400, 340, 12), 1);
  // With a range of 30 over 120 − 20 = 100 px, moving 10 px up gives +3; moving down gives −3.
  EXPECT_EQ(SliderDragV(0, 100, 90, -15, 15, 120, 20), 3);  // up raises
  EXPECT_EQ(SliderDragV(0, 100, 110, -15, 15, 120, 20), -3);
}

TEST(PlayerMath, DbValTruncatesEveryEntry) {
  // 10^((i-15)/20) x 1000, floored, from a 50-digit decimal model.
  const int expected[36] = {177,  199,  223,  251,  281,  316,  354,  398,  446,  501,  562,  630,
                            707,  794,  891,  1000, 1122, 1258, 1412, 1584, 1778, 1995, 2238, 2511,
                            2818, 3162, 3548, 3981, 4466, 5011, 5623, 6309, 7079, 7943, 8912, 10000};
  const auto t = MakeDbVal();
  for (int i = 0; i < 36; ++i)
    EXPECT_EQ(t[static_cast<std::size_t>(i)], static_cast<float>(expected[i] / 1000.0L)) << i;
  EXPECT_EQ(t[15], 1.0f);
}

TEST(PlayerMath, TimesAndDurations) {
  EXPECT_EQ(ElapsedText(0, 44100), "00:00.0");
  // 187 s is 03:07, and 4 x 4410 frames add 0.4 s. Minutes and seconds are padded to two digits.
  EXPECT_EQ(ElapsedText(44100u * 187 + 4410u * 4, 44100), "03:07.4");
  EXPECT_EQ(ElapsedText(22050u * 61, 22050), "01:01.0");
  EXPECT_EQ(DurationText(187.46f), "3:7.4");
  // Tenths are cut, not rounded, and DurationText pads neither minutes nor seconds.
  EXPECT_EQ(DurationText(59.99f), "0:59.9");
  EXPECT_EQ(DurationText(0.0f), "0:0.0");
  EXPECT_EQ(PlayedFrames(4000, 400, 2), 1100u);
  EXPECT_EQ(PlayedFrames(4000, 400, 1), 2200u);
  // Channel mode 0 reads Stereo, 1 Joint Stereo, 3 Mono, and 2 Unknown.
  EXPECT_EQ(StreamText(44100, 1, 128), "44100 Hz. Joint Stereo 128 kbs.");
  EXPECT_EQ(StreamText(22050, 3, 64), "22050 Hz. Mono 64 kbs.");
  EXPECT_EQ(StreamText(48000, 2, 192), "48000 Hz. Unknown 192 kbs.");
  EXPECT_EQ(StreamText(32000, 0, 96), "32000 Hz. Stereo 96 kbs.");
}

TEST(PlayerMath, BuffersRatioAndSeek) {
  // 44101 and 176400 give the same size, so the size comes in steps, not in proportion to the
  // argument.
  EXPECT_EQ(PlayBufferSize(44100 * 4), 18432);
  EXPECT_EQ(PlayBufferSize(22050 * 2), 9216);
  EXPECT_EQ(PlayBufferSize(44101), 18432);
  EXPECT_EQ(SliderRatio(400 * 1000, 400), 1000);
  // The ratio is clamped to at least 1, including for 0.
  EXPECT_EQ(SliderRatio(399, 400), 1);  // never 0
  EXPECT_EQ(SliderRatio(0, 400), 1);
  // A position at or past the maximum is pulled back to maximum − 2; 399 stays as it is.
  EXPECT_EQ(SeekPosition(400, 400), 398);
  EXPECT_EQ(SeekPosition(450, 400), 398);
  EXPECT_EQ(SeekPosition(399, 400), 399);
  // 398 x 1000 x 4 = 1592000.
  EXPECT_EQ(SeekArgument(398, 1000), 1592000u);
  // With one channel the offset is halved to 796000. With two it passes unchanged, odd values
  // included.
  EXPECT_EQ(SeekOffsetForDevice(1592000, 1), 796000u);
  EXPECT_EQ(SeekOffsetForDevice(1592001, 2), 1592001u);
}

TEST(PlayerMath, EqTextsAndPlaylistKeys) {
  // The shown value has the opposite sign and is right-aligned to three characters.
  EXPECT_EQ(EqValueText(0), "  0");
  EXPECT_EQ(EqValueText(3), " -3");
  EXPECT_EQ(EqValueText(-12), " 12");
  EXPECT_EQ(EqValueText(15), "-15");
  // Leading spaces are dropped, ASCII letters are uppercased and the field is cut to 30; é is left
  // as it is.
  EXPECT_EQ(PlaylistField("  my song"), "MY SONG");
  EXPECT_EQ(PlaylistField(std::string(40, 'x')), std::string(30, 'X'));
  EXPECT_EQ(PlaylistField("caf\xC3\xA9"), "CAF\xC3\xA9");
  EXPECT_EQ(PlaylistField("None"), "NONE");
  // Keys compare character by character, ignoring case, not by number: '1' sorts before '3', so 12
  // comes before 3. A prefix sorts first.
  EXPECT_LT(PlaylistCompare("JAZZ+12", "JAZZ+3"), 0);
  EXPECT_LT(PlaylistCompare("jazz+funk+0", "ROCK+1"), 0);
  EXPECT_EQ(PlaylistCompare("abc", "ABC"), 0);
  EXPECT_LT(PlaylistCompare("AB", "ABC"), 0);
  EXPECT_LT(PlaylistCompare("Z", "\xC3\x89"), 0);  // beyond ASCII after it, by code point
  // The index is the number after the last '+', or −1 if there is no '+'.
  EXPECT_EQ(PlaylistKeyIndex("JAZZ+FUNK+12"), 12);
  EXPECT_EQ(PlaylistKeyIndex("ROCK+0"), 0);
  EXPECT_EQ(PlaylistKeyIndex("NOKEY"), -1);
}
