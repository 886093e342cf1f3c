/*
 * Reads and builds ID3v1 tag blocks, where each text field sits at a fixed byte offset (title 3,
 * artist 33, album 63, year 93, comment 97), the track at byte 126 and the genre at byte 127. The
 * block stores text as one Latin-1 byte per character and hands it out as UTF-8, so ReadId3v1
 * converts through Latin1ToUtf8 and BuildId3v1 converts back through Utf8ToLatin1, which rests on
 * NextUtf8. The dialog shares the year and track checks, so what Save accepts is what the reader
 * takes back.
 */
#include "Id3v1.h"

#include <cstring>

namespace {

// A genre's position in this table is its genre byte in the tag, so the entries must keep their
// order. GenreName and the dialog's list both index it.
constexpr const char* kGenres[kGenreCount] = {"Blues",
                                              "Classic Rock",
                                              "Country",
                                              "Dance",
                                              "Disco",
                                              "Funk",
                                              "Grunge",
                                              "Hip-Hop",
                                              "Jazz",
                                              "Metal",
                                              "New Age",
                                              "Oldies",
                                              "Other",
                                              "Pop",
                                              "R&B",
                                              "Rap",
                                              "Reggae",
                                              "Rock",
                                              "Techno",
                                              "Industrial",
                                              "Alternative",
                                              "Ska",
                                              "Death Metal",
                                              "Pranks",
                                              "Soundtrack",
                                              "Euro-Techno",
                                              "Ambient",
                                              "Trip-Hop",
                                              "Vocal",
                                              "Jazz+Funk",
                                              "Fusion",
                                              "Trance",
                                              "Classical",
                                              "Instrumental",
                                              "Acid",
                                              "House",
                                              "Game",
                                              "Sound Clip",
                                              "Gospel",
                                              "Noise",
                                              "AlternRock",
                                              "Bass",
                                              "Soul",
                                              "Punk",
                                              "Space",
                                              "Meditative",
                                              "Instrumental Pop",
                                              "Instrumental Rock",
                                              "Ethnic",
                                              "Gothic",
                                              "Darkwave",
                                              "Techno-Industrial",
                                              "Electronic",
                                              "Pop-Folk",
                                              "Eurodance",
                                              "Dream",
                                              "Southern Rock",
                                              "Comedy",
                                              "Cult",
                                              "Gangsta",
                                              "Top 40",
                                              "Christian Rap",
                                              "Pop/Funk",
                                              "Jungle",
                                              "Native American",
                                              "Cabaret",
                                              "New Wave",
                                              "Psychadelic",
                                              "Rave",
                                              "Showtunes",
                                              "Trailer",
                                              "Lo-Fi",
                                              "Tribal",
                                              "Acid Punk",
                                              "Acid Jazz",
                                              "Polka",
                                              "Retro",
                                              "Musical",
                                              "Rock & Roll",
                                              "Hard Rock",
                                              "Folk",
                                              "Folk-Rock",
                                              "National Folk",
                                              "Swing",
                                              "Fast Fusion",
                                              "Bebob",
                                              "Latin",
                                              "Revival",
                                              "Celtic",
                                              "Bluegrass",
                                              "Avantgarde",
                                              "Gothic Rock",
                                              "Progessive Rock",
                                              "Psychedelic Rock",
                                              "Symphonic Rock",
                                              "Slow Rock",
                                              "Big Band",
                                              "Chorus",
                                              "Easy Listening",
                                              "Acoustic",
                                              "Humour",
                                              "Speech",
                                              "Chanson",
                                              "Opera",
                                              "Chamber Music",
                                              "Sonata",
                                              "Symphony",
                                              "Booty Bass",
                                              "Primus",
                                              "Porn Groove",
                                              "Satire",
                                              "Slow Jam",
                                              "Club",
                                              "Tango",
                                              "Samba",
                                              "Folklore",
                                              "Ballad",
                                              "Power Ballad",
                                              "Rhythmic Soul",
                                              "Freestyle",
                                              "Duet",
                                              "Punk Rock",
                                              "Drum Solo",
                                              "A capella",
                                              "Euro-House",
                                              "Dance Hall"};

// Bytes [From, From + Len) without trailing characters of code 32 or less, as UTF-8.
std::string TagText(const std::uint8_t* Block, std::size_t From, std::size_t Len) {
  // Trailing bytes of 32 or less are trimmed, so space or zero padding goes, while such bytes
  // inside the text stay. For example, "Song" followed by 26 spaces comes back as "Song".
  std::size_t n = Len;
  while (n > 0 && Block[From + n - 1] <= 32) --n;
  // Each byte is read as Latin-1, so the result can be up to twice n bytes long.
  return Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(Block + From), n));
}

// The value of a text of decimal digits only, -1 for an empty one or any other character.
int TagDigitsValue(std::string_view S) {
  // An empty text gives -1 just as a bad character does, so callers need no separate empty test.
  if (S.empty()) return -1;
  int v = 0;
  for (const char c : S) {
    if (c < '0' || c > '9') return -1;
    // Callers bound the length (four characters for a year, two for a track), which keeps v far
    // from int's limit.
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

// Decodes one UTF-8 sequence starting at Text[i], and i must be less than Text.size(). On success
// cp gets the code point and i moves past the sequence; on failure i and cp are left unchanged.
bool NextUtf8(std::string_view Text, std::size_t& i, std::uint32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(Text[k]); };
  const std::uint8_t c = b(i);
  int more = 0;
  std::uint32_t v = 0;
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  }
  // The lead byte's top bits give the number of continuation bytes, and its remaining bits give
  // the high bits of the value. A byte of the form 10xxxxxx or 11111xxx cannot start a sequence.
  if ((c & 0xE0) == 0xC0) {
    more = 1;
    v = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2;
    v = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3;
    v = c & 0x07;
  } else {
    return false;
  }
  // The last continuation byte, at i + more, must lie inside the text.
  if (i + static_cast<std::size_t>(more) >= Text.size()) return false;
  for (int k = 1; k <= more; ++k) {
    if ((b(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) return false;
    // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    v = (v << 6) | (b(i + static_cast<std::size_t>(k)) & 0x3F);
  }
  static constexpr std::uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms are refused (C0 80 decodes to 0, below the two-byte minimum 0x80), as are
  // values past 0x10FFFF and UTF-16 surrogates.
  if (v < kMin[more] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  cp = v;
  i += static_cast<std::size_t>(more) + 1;
  return true;
}

// Block must hold at least three bytes.
bool Id3v1Present(const std::uint8_t* Block) { return std::memcmp(Block, "TAG", 3) == 0; }

TId3v1Fields ReadId3v1(const std::uint8_t* Block) {
  TId3v1Fields f;
  // The three header bytes are packed high to low, and TagInfo1Click unpacks them the same way to
  // show the header.
  f.TagId = (std::uint32_t{Block[0]} << 16) | (std::uint32_t{Block[1]} << 8) | Block[2];
  f.Title = TagText(Block, 3, 30);
  f.Artist = TagText(Block, 33, 30);
  f.Album = TagText(Block, 63, 30);
  f.Comment = TagText(Block, 97, 30);
  const std::string year(reinterpret_cast<const char*>(Block + 93), 4);
  // A year that is not four digits from 1900 to 2100 reads as "0000", such as the four spaces
  // written for an empty year.
  f.Year = Id3v1YearValid(year) ? year : std::string("0000");
  f.Genre = Block[127];
  // A track byte of 128 or more reads as 0.
  f.Track = Block[126] >= 128 ? 0 : Block[126];
  return f;
}

bool Id3v1YearValid(std::string_view Year) {
  // The year must be exactly four characters, so "999" and "02006" fail. "0999" has four
  // characters but its value 999 is below 1900.
  const int year = Year.size() == 4 ? TagDigitsValue(Year) : -1;
  return year >= 1900 && year <= 2100;
}

bool Id3v1TrackValid(std::string_view Track) {
  // The track must be one or two digits: "7" and "07" both give 7, while "" and "100" fail.
  const int track = Track.size() <= 2 ? TagDigitsValue(Track) : -1;
  return track >= 1 && track <= 99;
}

// Fields for a file without a readable tag. The title is the file name after the last '/' up to
// its first dot, so "/music/song.live.mp3" gives "song" and a name with no dot gives an empty
// title.
TId3v1Fields UntaggedFields(std::string_view Path) {
  TId3v1Fields f;
  const std::size_t slash = Path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? Path : Path.substr(slash + 1);
  const std::size_t dot = name.find('.');
  f.Title = std::string(dot == std::string_view::npos ? std::string_view() : name.substr(0, dot));
  f.Artist = "None";
  f.Album = "None";
  return f;
}

std::array<std::uint8_t, kId3v1Size> BuildId3v1(std::string_view Title, std::string_view Artist,
                                                std::string_view Album, std::string_view Year,
                                                std::string_view Comment, std::uint8_t Track,
                                                std::uint8_t Genre) {
  std::array<std::uint8_t, kId3v1Size> b;
  // Every byte is first set to a space, so a short or empty field is padded with spaces, which
  // TagText trims on reading.
  b.fill(' ');
  std::memcpy(b.data(), "TAG", 3);
  const auto put = [&](std::string_view s, std::size_t at, std::size_t width) {
    // Utf8ToLatin1 stops at width bytes, so a longer text is cut to fit and never runs into the
    // next field.
    const std::string l = Utf8ToLatin1(s, width);
    std::memcpy(b.data() + at, l.data(), l.size());
  };
  put(Title, 3, 30);
  put(Artist, 33, 30);
  put(Album, 63, 30);
  put(Year, 93, 4);
  // The comment stops at 29 bytes, which leaves byte 126 for the track.
  put(Comment, 97, 29);
  // Track and genre are written exactly as given; the callers choose and check the values.
  b[126] = Track;
  b[127] = Genre;
  return b;
}

std::string Latin1ToUtf8(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size());
  for (char ch : Bytes) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // A byte of 0x80 or more becomes two bytes, so 0xE9 gives 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// MaxChars counts output bytes, and each character takes one byte.
std::string Utf8ToLatin1(std::string_view Text, std::size_t MaxChars) {
  std::string out;
  std::size_t i = 0;
  while (i < Text.size() && out.size() < MaxChars) {
    std::uint32_t cp = 0;
    if (!NextUtf8(Text, i, cp)) {
      // A byte that does not begin a valid sequence is taken as a Latin-1 character on its own, so
      // text that is already Latin-1 passes through unchanged.
      cp = static_cast<std::uint8_t>(Text[i]);
      ++i;
    }
    // A character above 0xFF has no Latin-1 byte and becomes '?'.
    out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
  }
  return out;
}

std::string GenreName(int Index) {
  // An index outside the table gives "INVALID", the same text TagInfo1Click shows for an unknown
  // genre.
  return Index >= 0 && Index < kGenreCount ? std::string(kGenres[Index]) : std::string("INVALID");
}
