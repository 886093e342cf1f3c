/*
 * Builds a cached corpus of MP3 files for decoder tests, and provides reference checks against
 * them. Base files come from lame encoding synthetic WAV sources. Damaged and joined cases are
 * made by appending tags, junk, cut frames or second streams to those base files. BuildMp3Case
 * reuses any file already in the folder and builds derived cases from their parts through Build.
 * WalkMp3Frames parses layer III headers to locate frames, and the builders use it to cut and
 * splice at frame boundaries. mpg123 and SoX decodes give the samples that editor output is
 * compared with.
 */
#include "Mp3Corpus.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <stdexcept>

#include "WavBuilder.h"

extern char** environ;

namespace kvtest {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CaseRow {
  Mp3Case id;
  const char* name;
};
// The order of this table is the order AllMp3Cases reports, and the names are the file stems and
// printed parameter names.
constexpr CaseRow kCases[] = {
    {Mp3Case::Plain44, "Plain44"},
    {Mp3Case::Plain22, "Plain22"},
    {Mp3Case::TrailingZeros1100, "TrailingZeros1100"},
    {Mp3Case::TrailingZeros4K, "TrailingZeros4K"},
    {Mp3Case::TrailingZeros64K, "TrailingZeros64K"},
    {Mp3Case::TrailingRandom2K, "TrailingRandom2K"},
    {Mp3Case::TrailingRandom500, "TrailingRandom500"},
    {Mp3Case::Lyrics3Long, "Lyrics3Long"},
    {Mp3Case::Lyrics3Short, "Lyrics3Short"},
    {Mp3Case::ApeText, "ApeText"},
    {Mp3Case::ApeCover, "ApeCover"},
    {Mp3Case::Id3v24AtEnd, "Id3v24AtEnd"},
    {Mp3Case::CutWithHtml, "CutWithHtml"},
    {Mp3Case::JoinedSameRate, "JoinedSameRate"},
    {Mp3Case::JoinedTwoRates, "JoinedTwoRates"},
    {Mp3Case::VbrNoInfo, "VbrNoInfo"},
    {Mp3Case::FreeFormat, "FreeFormat"},
    {Mp3Case::FreeFormatNoInfo, "FreeFormatNoInfo"},
    {Mp3Case::JunkBetweenFrames, "JunkBetweenFrames"},
    {Mp3Case::Tone1k22, "Tone1k22"},
    {Mp3Case::Tone15k44, "Tone15k44"},
    {Mp3Case::LowRateHead, "LowRateHead"},
    {Mp3Case::LowRateTail, "LowRateTail"},
};

// Every source WAV from WriteSource and WriteTone lasts this many seconds, for example 88200
// frames at 44100 Hz.
constexpr std::size_t kSourceSeconds = 2;

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// A tone (as the sources say), or for the variable rate the tone under noise, which moves the rate.
std::string WriteSource(const std::string& dir, const std::string& name, std::uint32_t rate, bool noisy) {
  const std::string path = dir + "/" + name + ".wav";
  // A source written earlier under the same name is reused as it is, so tone44 serves Plain44 and
  // both free-format cases.
  if (Exists(path)) return path;
  const std::size_t frames = rate * kSourceSeconds;
  std::vector<std::int32_t> s = MakeSine(frames, 2, rate, 16, 440.0, noisy ? 0.3 : 0.5);
  if (noisy) {
    const std::vector<std::int32_t> n = MakeNoise(frames, 2, 16, 7);
    // Noise in the second half only: quiet frames and busy ones.
    for (std::size_t i = s.size() / 2; i < s.size(); ++i) s[i] += n[i] / 4;
  }
  WavSpec spec = WavSpec::Pcm(2, 16, rate);
  spec.SetSamples(s);
  WriteFile(path, BuildWav(spec));
  return path;
}

// One tone on both channels.
std::string WriteTone(const std::string& dir, const std::string& name, std::uint32_t rate, double freqHz) {
  const std::string path = dir + "/" + name + ".wav";
  if (Exists(path)) return path;
  const std::vector<std::int32_t> mono = MakeSine(rate * kSourceSeconds, 1, rate, 16, freqHz, 0.5);
  std::vector<std::int32_t> s;
  s.reserve(mono.size() * 2);
  // Each mono sample is written twice, as the left and right sample of one interleaved stereo
  // frame.
  for (const std::int32_t v : mono) s.insert(s.end(), {v, v});
  WavSpec spec = WavSpec::Pcm(2, 16, rate);
  spec.SetSamples(s);
  WriteFile(path, BuildWav(spec));
  return path;
}

std::string Lame(const std::string& dir, const std::string& wav, const std::string& name,
                 const std::vector<std::string>& args) {
  const std::string mp3 = dir + "/" + name + ".mp3";
  std::vector<std::string> argv = {"lame", "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(wav);
  argv.push_back(mp3);
  // A failed run removes any partial output, so the existence cache in BuildMp3Case never mistakes
  // it for a finished file.
  if (const int rc = RunQuiet(argv); rc != 0) {
    std::remove(mp3.c_str());
    throw std::runtime_error("lame failed for " + name + " (exit status " + std::to_string(rc) + ")");
  }
  return mp3;
}

void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void AppendLe32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void AppendSyncsafe(Bytes& b, std::uint32_t v) {
  // Syncsafe integers keep seven bits per byte with the top bit clear, most significant first:
  // 1440 becomes 0, 0, 11, 32.
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>((v >> (7 * i)) & 0x7F));
}
std::string Field(const std::string& s, std::size_t width) {
  // Truncates or pads with NULs to exactly width bytes, as ID3v1's fixed-size fields require.
  std::string f = s.substr(0, width);
  f.resize(width, '\0');
  return f;
}

// Reproducible from seed. With noSync no byte pair looks like a frame's start: a false frame in junk
// is decoded by any decoder, and would make the reference decode change format.
Bytes RandomBytes(std::size_t n, std::uint32_t seed, bool noSync) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(gen() & 0xFF);
  // Replacing 0xFF with 0x7F leaves no byte that can begin the 11-bit frame sync.
  if (noSync)
    for (auto& x : b)
      if (x == 0xFF) x = 0x7F;
  return b;
}

Bytes Id3v1() {
  Bytes b;
  Append(b, "TAG" + Field("Corpus Title", 30) + Field("Corpus Artist", 30) + Field("Corpus Album", 30) +
                "2026" + Field("comment", 30));
  // Genre byte after the four-character year field; the whole tag is the fixed 128 bytes of ID3v1.
  b.push_back(12);
  return b;
}

// LYRICSBEGIN, the fields (id, five-digit size, text), the six-digit size of all that, LYRICS200.
Bytes Lyrics3v2(std::size_t lyricsChars) {
  std::string lyr;
  while (lyr.size() < lyricsChars) lyr += "[00:01]la la la\r\n";
  lyr.resize(lyricsChars);
  auto field = [](const std::string& id, const std::string& text) {
    char size[6];
    // The buffer holds five digits plus the terminating NUL.
    std::snprintf(size, sizeof size, "%05zu", text.size());
    return id + size + text;
  };
  const std::string body =
      "LYRICSBEGIN" + field("IND", "10") + field("ETT", "Corpus Title") + field("LYR", lyr);
  char size[7];
  // The six-digit size counts everything from LYRICSBEGIN up to but not including itself, as a
  // reader walking back from LYRICS200 needs.
  std::snprintf(size, sizeof size, "%06zu", body.size());
  Bytes b;
  Append(b, body + size + "LYRICS200");
  return b;
}

// Header, items, footer. Item: value size, flags (2 = binary), key, NUL, value.
Bytes ApeV2(const std::vector<std::pair<std::string, Bytes>>& items, bool binaryLast) {
  Bytes body;
  for (std::size_t i = 0; i < items.size(); ++i) {
    AppendLe32(body, static_cast<std::uint32_t>(items[i].second.size()));
    // Only the last item is marked binary, and only when binaryLast is set; ApeCover uses this for
    // its picture.
    AppendLe32(body, binaryLast && i + 1 == items.size() ? 2u : 0u);
    Append(body, items[i].first);
    body.push_back(0);
    Append(body, items[i].second);
  }
  auto headFoot = [&](bool header) {
    Bytes h;
    Append(h, "APETAGEX");
    AppendLe32(h, 2000);
    // The tag size excludes the header and counts the items plus the 32-byte footer.
    AppendLe32(h, static_cast<std::uint32_t>(body.size() + 32));
    AppendLe32(h, static_cast<std::uint32_t>(items.size()));
    // Bit 31 says the tag has a header, and bit 29 marks this block as the header rather than the
    // footer.
    AppendLe32(h, 0x80000000u | (header ? 0x20000000u : 0u));
    // Eight reserved zero bytes complete each 32-byte header or footer.
    h.resize(h.size() + 8, 0);
    return h;
  };
  Bytes b = headFoot(true);
  Append(b, body);
  Append(b, headFoot(false));
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes HtmlErrorPage() {
  std::string page =
      "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n<body>\n"
      "<h1>Bad Gateway</h1>\n";
  while (page.size() < 3072 - 16) page += "<p>The server could not finish sending the file.</p>\n";
  // The padded page is 3056 characters, and the 16-character closing text brings it to exactly
  // 3072 bytes.
  page.resize(3072 - 16, ' ');
  page += "\n</body></html>\n";
  return Text(page);
}

// A cut two thirds of the way in, halfway through a frame.
Bytes CutInsideAFrame(const Bytes& mp3) {
  const std::vector<Mp3Frame> frames = WalkMp3Frames(mp3);
  if (frames.size() < 3) throw std::runtime_error("too few frames to cut");
  // With 30 frames this cuts at frames[20], half its size past the frame's start, so the file ends
  // inside a frame.
  const Mp3Frame& f = frames[frames.size() * 2 / 3];
  return Bytes(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(f.offset + f.size / 2));
}

Bytes Build(Mp3Case c, const std::string& dir) {
  // Each part is built through BuildMp3Case, so parts are read from the folder's cache or created
  // first.
  auto part = [&](Mp3Case p) { return ReadFile(BuildMp3Case(p, dir)); };
  auto plus = [&](Bytes b, const Bytes& more) {
    Append(b, more);
    return b;
  };
  switch (c) {
    case Mp3Case::Plain44:
    case Mp3Case::Plain22:
    case Mp3Case::VbrNoInfo:
    case Mp3Case::FreeFormat:
    case Mp3Case::FreeFormatNoInfo:
    case Mp3Case::Tone1k22:
    case Mp3Case::Tone15k44:
      // These are encoded by lame in BuildMp3Case before Build is called, so Build returns an
      // empty vector for them.
      break;  // straight from lame
    case Mp3Case::TrailingZeros1100:
      return plus(part(Mp3Case::Plain44), Bytes(1100, 0));
    case Mp3Case::TrailingZeros4K:
      return plus(part(Mp3Case::Plain44), Bytes(4096, 0));
    case Mp3Case::TrailingZeros64K:
      return plus(part(Mp3Case::Plain44), Bytes(65536, 0));
    case Mp3Case::TrailingRandom2K:
      return plus(part(Mp3Case::Plain44), RandomBytes(2048, 2048, true));
    case Mp3Case::TrailingRandom500:
      return plus(part(Mp3Case::Plain44), RandomBytes(500, 500, true));
    case Mp3Case::Lyrics3Long:
      return plus(plus(part(Mp3Case::Plain44), Lyrics3v2(1500)), Id3v1());
    case Mp3Case::Lyrics3Short:
      return plus(plus(part(Mp3Case::Plain44), Lyrics3v2(40)), Id3v1());
    case Mp3Case::ApeText:
      return plus(plus(part(Mp3Case::Plain44), ApeV2({{"Title", Text("Corpus Title")},
                                                      {"Artist", Text("Corpus Artist")},
                                                      {"Comment", Text(std::string(300, 'x'))}},
                                                     false)),
                  Id3v1());
    case Mp3Case::ApeCover: {
      Bytes cover = Text(std::string("cover.jpg") + '\0');
      Bytes jpeg = RandomBytes(12 * 1024, 12, false);
      // Only the first four bytes form a JPEG start marker; the rest is random, with sync bytes
      // allowed inside the binary item.
      jpeg[0] = 0xFF, jpeg[1] = 0xD8, jpeg[2] = 0xFF, jpeg[3] = 0xE0;
      Append(cover, jpeg);
      return plus(part(Mp3Case::Plain44),
                  ApeV2({{"Title", Text("Corpus Title")}, {"Cover Art (Front)", cover}}, true));
    }
    case Mp3Case::Id3v24AtEnd:
      return plus(part(Mp3Case::Plain44), Id3v24TagWithFooter(1440));
    case Mp3Case::CutWithHtml:
      return plus(CutInsideAFrame(part(Mp3Case::Plain44)), HtmlErrorPage());
    case Mp3Case::JoinedSameRate:
      return plus(part(Mp3Case::Plain44), part(Mp3Case::Plain44));
    case Mp3Case::JoinedTwoRates:
      return plus(part(Mp3Case::Plain44), part(Mp3Case::Plain22));
    case Mp3Case::JunkBetweenFrames:
      // The 4096 zero bytes sit between two complete streams, so the second begins after junk
      // rather than straight after a frame.
      return plus(plus(part(Mp3Case::Plain44), Bytes(4096, 0)), part(Mp3Case::Plain44));
    case Mp3Case::LowRateHead:
    case Mp3Case::LowRateTail: {
      const std::vector<Mp3Case> parts = Mp3CaseParts(c);
      // The tone parts differ in both rate and bit rate, and Mp3CaseParts decides whether the
      // low-rate tone comes first or last.
      return plus(part(parts[0]), part(parts[1]));
    }
  }
  // Reached only by a case value outside the switch.
  return {};
}

// MPEG audio layer III header fields; false for anything else.
struct Header {
  int version = 0;  // 1, 2, 3 (2.5)
  int kbps = 0, rate = 0, samples = 0;
  bool padding = false, mono = false, crc = false;
};
bool ParseHeader(const std::uint8_t* p, Header& h) {
  // The 11 sync bits must all be set.
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int v = (p[1] >> 3) & 3, layer = (p[1] >> 1) & 3, bi = p[2] >> 4, ri = (p[2] >> 2) & 3;
  // Rejects the reserved version, every layer but III, the invalid bit-rate index 15 and the
  // reserved rate index. Index 0 passes and means free format.
  if (v == 1 || layer != 1 || bi == 15 || ri == 3) return false;
  static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[] = {44100, 48000, 32000};
  // Version bits 3, 2 and 0 mean MPEG 1, 2 and 2.5, stored as 1, 2 and 3.
  h.version = v == 3 ? 1 : v == 2 ? 2 : 3;
  h.kbps = h.version == 1 ? kMpeg1[bi] : kMpeg2[bi];
  // MPEG 2 halves the table rate and 2.5 quarters it: rate index 0 gives 44100, 22050 or 11025.
  h.rate = kRates[ri] >> (h.version - 1);
  h.samples = h.version == 1 ? 1152 : 576;
  h.padding = (p[2] & 2) != 0;
  h.mono = (p[3] >> 6) == 3;
  // The protection bit is clear when a 16-bit CRC follows the header.
  h.crc = (p[1] & 1) == 0;
  return true;
}

// The same stream's next header: same version, layer, rate and bit-rate index; padding may differ.
bool SameStream(const std::uint8_t* a, const std::uint8_t* b) {
  // Mask 0xFD drops only the padding bit of the third byte; the fourth byte, with channel mode, is
  // not compared.
  return a[0] == b[0] && a[1] == b[1] && (a[2] & 0xFD) == (b[2] & 0xFD);
}

}  // namespace

const char* Mp3CaseName(Mp3Case c) {
  for (const CaseRow& r : kCases)
    if (r.id == c) return r.name;
  // Any value missing from kCases prints as "?".
  return "?";
}

// Lets gtest print a case by its name in parameterised test names and failure messages.
void PrintTo(Mp3Case c, std::ostream* os) { *os << Mp3CaseName(c); }

std::vector<Mp3Case> AllMp3Cases() {
  std::vector<Mp3Case> all;
  for (const CaseRow& r : kCases) all.push_back(r.id);
  return all;
}

std::vector<Mp3Case> Mp3CaseParts(Mp3Case c) {
  // Joined cases list their parts in file order; single-stream cases built by lame list
  // themselves, and cases derived from Plain44 list Plain44.
  if (c == Mp3Case::JoinedSameRate || c == Mp3Case::JunkBetweenFrames)
    return {Mp3Case::Plain44, Mp3Case::Plain44};
  if (c == Mp3Case::JoinedTwoRates) return {Mp3Case::Plain44, Mp3Case::Plain22};
  if (c == Mp3Case::LowRateHead) return {Mp3Case::Tone1k22, Mp3Case::Tone15k44};
  if (c == Mp3Case::LowRateTail) return {Mp3Case::Tone15k44, Mp3Case::Tone1k22};
  switch (c) {
    case Mp3Case::Tone1k22:
    case Mp3Case::Tone15k44:
    case Mp3Case::Plain22:
    case Mp3Case::VbrNoInfo:
    case Mp3Case::FreeFormat:
    case Mp3Case::FreeFormatNoInfo:
      return {c};
    default:
      return {Mp3Case::Plain44};
  }
}

bool Mp3CaseJoinsTwoRates(Mp3Case c) {
  return c == Mp3Case::JoinedTwoRates || c == Mp3Case::LowRateHead || c == Mp3Case::LowRateTail;
}

// Each case is built at most once per folder: an existing file of the case's name is returned
// unchanged, so a changed builder needs a fresh folder.
std::string BuildMp3Case(Mp3Case c, const std::string& dir) {
  const std::string path = dir + "/" + Mp3CaseName(c) + ".mp3";
  if (Exists(path)) return path;
  switch (c) {
    case Mp3Case::Plain44:
      // Constant-rate encoding: MPEG 1 at 128 kbps, and in the next case MPEG 2 at 64 kbps for the
      // 22050 Hz source.
      return Lame(dir, WriteSource(dir, "tone44", 44100, false), "Plain44", {"-b", "128"});
    case Mp3Case::Plain22:
      return Lame(dir, WriteSource(dir, "tone22", 22050, false), "Plain22", {"-b", "64"});
    case Mp3Case::VbrNoInfo:
      // lame's -t writes no Xing/Info frame, so the variable-rate stream gives no total up front.
      return Lame(dir, WriteSource(dir, "noisy44", 44100, true), "VbrNoInfo", {"-V", "2", "-t"});
    case Mp3Case::FreeFormat:
      // 400 kbps is not in the MPEG 1 table, so free format is required and every header carries
      // bit-rate index 0.
      return Lame(dir, WriteSource(dir, "tone44", 44100, false), "FreeFormat", {"--freeformat", "-b", "400"});
    case Mp3Case::FreeFormatNoInfo:
      return Lame(dir, WriteSource(dir, "tone44", 44100, false), "FreeFormatNoInfo",
                  {"--freeformat", "-b", "400", "-t"});
    case Mp3Case::Tone1k22:
      return Lame(dir, WriteTone(dir, "tone1k22", 22050, 1000.0), "Tone1k22", {"-b", "64"});
    case Mp3Case::Tone15k44:
      return Lame(dir, WriteTone(dir, "tone15k44", 44100, 15000.0), "Tone15k44", {"-b", "192"});
    default:
      WriteFile(path, Build(c, dir));
      return path;
  }
}

std::string LameFile(const std::string& dir, const std::string& name, std::uint32_t rate, unsigned channels,
                     double seconds, const std::vector<std::string>& args) {
  const std::string mp3 = dir + "/" + name + ".mp3";
  if (Exists(mp3)) return mp3;
  const std::string wav = dir + "/" + name + ".src.wav";
  const auto frames = static_cast<std::size_t>(seconds * rate);
  // A 330 Hz tone, a quieter tone at one ninth of the rate, and noise at one eighth scale give the
  // encoder busy material; the noise seed varies with rate and channels.
  std::vector<std::int32_t> s = MakeSine(frames, channels, rate, 16, 330.0, 0.3);
  const std::vector<std::int32_t> high = MakeSine(frames, channels, rate, 16, rate / 9.0, 0.1);
  const std::vector<std::int32_t> noise = MakeNoise(frames, channels, 16, rate + channels);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] += high[i] + noise[i] / 8;
  WavSpec spec = WavSpec::Pcm(static_cast<std::uint16_t>(channels), 16, rate);
  spec.SetSamples(s);
  WriteFile(wav, BuildWav(spec));
  Lame(dir, wav, name, args);
  // Only the MP3 is kept; the cache check above looks for it alone.
  std::remove(wav.c_str());
  return mp3;
}

std::vector<std::uint8_t> Mp3FrameRange(const std::vector<std::uint8_t>& mp3, std::size_t first, std::size_t count) {
  std::vector<Mp3Frame> frames = WalkMp3Frames(mp3);
  // A leading Xing/Info frame is dropped, so index 0 is the first audio frame.
  if (!frames.empty() && frames[0].info) frames.erase(frames.begin());
  if (first >= frames.size()) return {};
  // The count is clipped to the frames there are: with 70 frames, first 40 and count 30 give
  // frames 40 through 69.
  const std::size_t last = std::min(frames.size(), first + count) - 1;
  return Bytes(mp3.begin() + static_cast<std::ptrdiff_t>(frames[first].offset),
               mp3.begin() + static_cast<std::ptrdiff_t>(frames[last].offset + frames[last].size));
}

std::vector<std::uint8_t> Id3v24TagWithFooter(std::size_t bytes) {
  // The leading 3 is ID3v2.4's UTF-8 text encoding byte.
  const std::string title = std::string("\x03", 1) + "Corpus Title";
  Bytes body;
  Append(body, "TIT2");
  AppendSyncsafe(body, static_cast<std::uint32_t>(title.size()));
  body.push_back(0);
  body.push_back(0);
  Append(body, title);
  // Zero padding brings the body to bytes, here 1440, unless the frame alone is already longer.
  body.resize(std::max(bytes, body.size()), 0);  // padding
  auto headFoot = [&](const char* id) {
    Bytes h;
    Append(h, id);
    h.push_back(4);
    h.push_back(0);
    h.push_back(0x10);  // a footer follows
    // The size counts only the body, excluding the 10-byte header and footer, which is why
    // WalkMp3Frames adds 10 for a footer.
    AppendSyncsafe(h, static_cast<std::uint32_t>(body.size()));
    return h;
  };
  Bytes b = headFoot("ID3");
  Append(b, body);
  Append(b, headFoot("3DI"));
  return b;
}

namespace {
Bytes LameAt(const std::string& dir, const std::string& name, std::uint32_t rate, unsigned channels, double seconds,
             std::vector<std::string> args) {
  // The rate goes to lame in kHz, so 22050 becomes "22.050000".
  args.insert(args.begin(), {"--resample", std::to_string(rate / 1000.0)});
  return ReadFile(LameFile(dir, name, rate, channels, seconds, args));
}
}  // namespace

std::string BuildFramesAloneInJunk(const std::string& dir, bool aFew, bool overwritten) {
  const std::string path =
      dir + (aFew ? "/FewFramesInJunk" : "/FalseFrameInJunk") + (overwritten ? ".overwritten.mp3" : ".mp3");
  if (Exists(path)) return path;
  const Bytes mono = LameAt(dir, "junk-mono16", 16000, 1, 2, {"-m", "m", "-b", "32"});
  const Bytes stereo48 = LameAt(dir, "junk-stereo48", 48000, 2, 1, {"-b", "128"});
  const Bytes stereo22 = LameAt(dir, "junk-stereo22", 22050, 2, 1, {"-b", "64"});
  // 0x3C is not 0xFF, so no frame sync can start inside the junk.
  const Bytes junk(77, 0x3C);  // no frame can start in it
  Bytes b = Mp3FrameRange(mono, 0, 30);
  Append(b, junk);
  std::vector<Bytes> lone = {Mp3FrameRange(stereo48, 10, 1)};
  if (aFew) lone.insert(lone.end(), {Mp3FrameRange(stereo22, 5, 1), Mp3FrameRange(stereo48, 20, 1)});
  for (const Bytes& frame : lone) {
    // The overwritten variant keeps each lone frame's length but fills it with junk, so offsets
    // match the variant with real frames.
    Append(b, overwritten ? Bytes(frame.size(), junk[0]) : frame);
    Append(b, junk);
  }
  // The mono stream resumes at frame 40, not 30, so the two runs are not contiguous audio.
  Append(b, Mp3FrameRange(mono, 40, 30));
  WriteFile(path, b);
  return path;
}

std::pair<std::string, std::size_t> BuildTwoFreeFormatSizes(const std::string& dir) {
  const std::string path = dir + "/TwoFreeFormatSizes.mp3";
  // Two free-format streams at different fixed sizes, joined back to back; unlike the other
  // builders this file is rewritten on every call.
  const Bytes first = LameAt(dir, "free400", 44100, 2, 3, {"--freeformat", "-b", "400"});
  const Bytes second = LameAt(dir, "free200", 44100, 2, 3, {"--freeformat", "-b", "200"});
  Bytes b = first;
  Append(b, second);
  WriteFile(path, b);
  const RefDecode alone = DecodeWithMpg123(dir + "/free400.mp3", dir + "/free400.ref.wav");
  // The first part's expected frames come from mpg123's stereo decode; the second's come from the
  // per-frame sample counts the walk reports.
  std::size_t frames = alone.samples.size() / 2;
  for (const Mp3Frame& f : WalkMp3Frames(second)) frames += static_cast<std::size_t>(f.samples);
  return {path, frames};
}

RefDecode DecodeWithMpg123(const std::string& mp3, const std::string& wavOut, bool gapless, bool stereo) {
  std::vector<std::string> argv = {"mpg123", "-q"};
  if (!gapless) argv.push_back("--no-gapless");
  if (stereo) argv.push_back("--stereo");
  // -w writes the decode as a WAV file; --stereo and --no-gapless are added only when asked for.
  argv.insert(argv.end(), {"-w", wavOut, mp3});
  RefDecode r;
  r.exitCode = RunQuiet(argv);
  // When mpg123 wrote nothing, only exitCode is filled in, and rate, channels and samples keep
  // their defaults.
  if (!Exists(wavOut)) return r;
  const ParsedWav w = ReadWavForTest(ReadFile(wavOut));
  // Comparisons work on 16-bit samples, so any other depth throws rather than being converted.
  if (!w.ok || w.bits != 16) throw std::runtime_error("mpg123 wrote an unreadable WAV: " + w.error);
  r.rate = static_cast<int>(w.sampleRate);
  r.channels = w.channels;
  const std::vector<std::int32_t> s = w.Samples();
  r.samples.assign(s.begin(), s.end());
  return r;
}

namespace {
// What a part of a joined file should be at rate: the reference's own decode, or SoX's conversion
// of it; empty with why when a program fails.
struct PartWant {
  std::vector<std::int16_t> samples;
  bool converted = false;
  std::string error;
};
PartWant PartAt(const RefDecode& ref, int rate, const std::string& wav) {
  PartWant w;
  if (ref.exitCode != 0 || ref.channels != 2) {
    w.error = "mpg123 failed on " + wav;
    return w;
  }
  // At the same rate the reference is the expectation as it stands, and converted stays false so
  // the comparison is exact.
  if (ref.rate == rate) {
    w.samples = ref.samples;
    return w;
  }
  w.converted = true;
  const std::string out = wav + ".sox.wav";
  // -D turns off dithering, and "rate -h" asks for high-quality resampling of the reference WAV to
  // the target rate.
  if (RunQuiet({"sox", "-D", wav, "-r", std::to_string(rate), out, "rate", "-h"}) != 0) {
    w.error = "sox failed on " + wav;
    return w;
  }
  const ParsedWav p = ReadWavForTest(ReadFile(out));
  const std::vector<std::int32_t> s = p.Samples();
  w.samples.assign(s.begin(), s.end());
  return w;
}

// "" when got matches want: exactly, or within one step for a converted part.
std::string PartDifference(const std::vector<std::int16_t>& got, const PartWant& want,
                           const std::string& part) {
  if (!want.error.empty()) return want.error;
  if (!want.converted) {
    const std::string d = FirstSampleDifference(got, want.samples, 2);
    return d.empty() ? d : part + ": " + d;
  }
  // A converted part must match SoX's length exactly, but each sample may differ by one step.
  if (got.size() != want.samples.size())
    return part + " (converted): " + std::to_string(got.size() / 2) + " sample frames against SoX's " +
           std::to_string(want.samples.size() / 2);
  for (std::size_t i = 0; i < got.size(); ++i)
    if (std::abs(got[i] - want.samples[i]) > 1)
      return part + " (converted): sample frame " + std::to_string(i / 2) + " is " + std::to_string(got[i]) +
             " against SoX's " + std::to_string(want.samples[i]);
  return "";
}
}  // namespace

std::string CheckJoinedAtTwoRates(Mp3Case c, const std::string& dir, const std::vector<std::int16_t>& samples,
                                  int rate) {
  const std::vector<Mp3Case> parts = Mp3CaseParts(c);
  // Only the three two-rate cases split into a head and a tail to check here.
  if (!Mp3CaseJoinsTwoRates(c) || parts.size() != 2) return std::string(Mp3CaseName(c)) + " is not joined";
  const std::string name = Mp3CaseName(c);
  const std::string firstWav = dir + "/" + name + ".first.wav", lastWav = dir + "/" + name + ".last.wav";
  const RefDecode first = DecodeWithMpg123(BuildMp3Case(parts[0], dir), firstWav);
  // The tail's reference is mpg123's decode of the whole joined file, written to the .last.wav
  // file.
  const RefDecode last = DecodeWithMpg123(BuildMp3Case(c, dir), lastWav);
  const int high = std::max(first.rate, last.rate);
  // The editor must open a joined file at the higher of the two rates, for example 44100 for a
  // 22050 and 44100 join.
  if (rate != high) return "opened at " + std::to_string(rate) + " Hz, not at " + std::to_string(high);
  const PartWant head = PartAt(first, high, firstWav), tail = PartAt(last, high, lastWav);
  if (!head.error.empty()) return head.error;
  if (!tail.error.empty()) return tail.error;
  if (samples.size() != head.samples.size() + tail.samples.size())
    return "sample frames: " + std::to_string(samples.size() / 2) + " against " +
           std::to_string(head.samples.size() / 2) + " + " + std::to_string(tail.samples.size() / 2);
  // The editor's samples split where the head's expected length ends, and each side is compared
  // with its own reference.
  const auto split = samples.begin() + static_cast<std::ptrdiff_t>(head.samples.size());
  const std::string d = PartDifference({samples.begin(), split}, head, "first part");
  return d.empty() ? PartDifference({split, samples.end()}, tail, "last part") : d;
}

std::vector<Mp3Frame> WalkMp3Frames(const std::vector<std::uint8_t>& b) {
  std::vector<Mp3Frame> frames;
  std::size_t pos = 0;
  if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    // An ID3v2 tag at the start is skipped by its syncsafe size plus the 10-byte header.
    pos = 10 + ((std::size_t{b[6]} << 21) | (std::size_t{b[7]} << 14) | (std::size_t{b[8]} << 7) | b[9]);
    // Flag bit 4 means a footer in version 4 only.
    if (b[3] == 4 && (b[5] & 0x10) != 0) pos += 10;
  }
  while (pos + 4 <= b.size()) {
    Header h;
    // The walk ends at the first position that is not a layer III header, so trailing tags, junk
    // or a gap between streams stop it there.
    if (!ParseHeader(&b[pos], h)) break;
    std::size_t size = 0;
    if (h.kbps != 0) {
      // Plain44's 128 kbps at 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 when padded.
      size = static_cast<std::size_t>(h.samples / 8 * h.kbps * 1000 / h.rate) + (h.padding ? 1 : 0);
    } else {
      // Free format: the frame ends where the stream's next header starts.
      for (std::size_t n = pos + 4; n + 4 <= b.size() && size == 0; ++n)
        if (SameStream(&b[pos], &b[n])) size = n - pos;
      // When the last frame has no next header, the frame before it supplies its size, adjusted
      // for the two frames' padding.
      if (size == 0 && !frames.empty()) {
        const Mp3Frame& last = frames.back();
        Header lh;
        ParseHeader(&b[last.offset], lh);
        size = last.size - (lh.padding ? 1 : 0) + (h.padding ? 1 : 0);
      }
      if (size == 0) break;
      const double bytes = static_cast<double>(size - (h.padding ? 1 : 0));
      // The bit rate is derived back from the size: 1306 bytes at 44100 Hz gives 1306 * 8 * 44100
      // / 1152 / 1000 + 0.5, which rounds to 400 kbps.
      h.kbps = static_cast<int>(bytes * 8 * h.rate / h.samples / 1000 + 0.5);
    }
    // A frame cut short by the end of the data is left out.
    if (pos + size > b.size()) break;
    Mp3Frame f;
    f.offset = pos;
    f.size = size;
    f.kbps = h.kbps;
    f.rate = h.rate;
    f.samples = h.samples;
    // Side information is 32 or 17 bytes for MPEG 1 stereo or mono, and 17 or 9 for MPEG 2 and
    // 2.5.
    const std::size_t side = h.version == 1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const std::size_t sideAt = pos + 4 + (h.crc ? 2 : 0), tag = sideAt + side;
    // An info frame anywhere (files joined): side information all zero, then the tag.
    if (tag + 4 <= b.size() &&
        std::all_of(b.begin() + static_cast<std::ptrdiff_t>(sideAt),
                    b.begin() + static_cast<std::ptrdiff_t>(tag), [](std::uint8_t x) { return x == 0; })) {
      const std::string id(b.begin() + static_cast<std::ptrdiff_t>(tag),
                           b.begin() + static_cast<std::ptrdiff_t>(tag + 4));
      f.info = id == "Xing" || id == "Info";
    }
    frames.push_back(f);
    pos += size;
  }
  return frames;
}

// An average over audio frames only; for example, one 418-byte frame of 1152 samples at 44100 Hz
// gives about 128 kbps.
int AudioKbps(const std::vector<Mp3Frame>& frames) {
  double bits = 0, seconds = 0;
  for (const Mp3Frame& f : frames)
    if (!f.info) {
      bits += 8.0 * static_cast<double>(f.size);
      seconds += static_cast<double>(f.samples) / f.rate;
    }
  return seconds == 0 ? 0 : static_cast<int>(std::lround(bits / seconds / 1000));
}

std::string FirstSampleDifference(const std::vector<std::int16_t>& got, const std::vector<std::int16_t>& want,
                                  int channels) {
  // The first differing sample within the shared length is reported before any difference in
  // length.
  const std::size_t n = std::min(got.size(), want.size());
  for (std::size_t i = 0; i < n; ++i)
    if (got[i] != want[i])
      return "sample frame " + std::to_string(i / static_cast<std::size_t>(channels)) +
             " differs: " + std::to_string(got[i]) + " against " + std::to_string(want[i]);
  if (got.size() != want.size())
    return "lengths differ: " + std::to_string(got.size()) + " against " + std::to_string(want.size()) +
           " samples";
  return "";
}

int RunQuiet(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's stdout and stderr go to /dev/null; posix_spawnp searches PATH for argv[0].
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other error returns -1.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child killed by a signal also gives -1, the same as a spawn or wait failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kvtest
