// Fuzzes the MP3 decoder library's entry points as the programs call them, on any bytes handed over
// as a file (a memfd): open and fill the record, play chunks through the equalizer, seek, rewind,
// decode the whole stream to a WAV file and rewind and seek against its samples. Whatever the
// bytes, nothing may be read or written outside its buffer, the record must stay consistent and a
// finished WAV must say what it holds.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "CodecContract.h"
#include "FuzzSeeds.h"
#include "Hordel2Finds.h"

extern "C" {
std::int32_t efInitDecoder(TDecGfp** rec);
std::int32_t efDispose_pDecGfp();
std::int32_t efInitDecoder2(const TCodecName* mp3Name, const TCodecName* outName);
std::int32_t efInitOutFile2(const TCodecName* wavName);
std::int32_t efDecoder(std::int32_t arg);
std::int32_t efDecodePlayChunk(void* waveHdr, std::int32_t maxBytes, std::uint8_t* flagA, std::uint8_t* flagB,
                               const float* gains, std::uint8_t eqOn, std::uint8_t* lClip,
                               std::uint8_t* rClip);
std::int32_t efRewindPlay();
std::uint32_t efDecodeSeek(std::uint32_t target, std::uint8_t* flagA, std::uint8_t* flagB);
}

namespace {

void FhCheck(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_hordel2: %s\n", what);
    std::abort();
  }
}

// The target's own folder for the WAVs it decodes, one per user, where each process names its
// files by its pid: its WAV "<pid>.wav" and the decoder's temporary ".kv2save-<pid>-XXXXXX". A
// unit killed part way (at libFuzzer's time limit, by a crash, by kill -9) leaves its files
// there; the first unit of every process removes those of processes that are gone. Nothing but
// this target writes there, on this machine: unlike the writer's own sweep, which leaves a file
// for a minute in case its writer is on another machine, this one need not wait.
class FhOutFolder {
 public:
  static const FhOutFolder& Get() {
    static const FhOutFolder folder;
    return folder;
  }
  FhOutFolder(const FhOutFolder&) = delete;
  FhOutFolder& operator=(const FhOutFolder&) = delete;

  int Fd() const { return fd_; }
  const std::string& WavName() const { return wav_; }
  std::string WavPath() const { return path_ + "/" + wav_; }

  // True while a file of this process other than its WAV is there.
  bool HoldsTemporary() const {
    bool held = false;
    Walk([&](const char* name, pid_t pid) { held = held || (pid == getpid() && wav_ != name); });
    return held;
  }

 private:
  FhOutFolder() : wav_(std::to_string(getpid()) + ".wav") {
    // Memory-backed where there is one: the writer syncs every file it finishes.
    const char* base = std::getenv("TMPDIR");
    struct stat st {};
    const bool shm = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0;
    path_ = std::string(base != nullptr && *base != '\0' ? base
                        : shm                            ? "/dev/shm"
                                                         : "/tmp") +
            "/kv-fuzz-hordel2-" + std::to_string(geteuid());
    FhCheck(mkdir(path_.c_str(), 0700) == 0 || errno == EEXIST, "no folder for the output");
    // Only a folder of this user's, never a link another put in its place.
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    FhCheck(fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 022) == 0,
            "the output folder is not this user's own");
    // What processes that are gone left, and what an earlier process of this pid left.
    Walk([&](const char* name, pid_t pid) {
      if (pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH)) return;
      struct stat f {};
      if (fstatat(fd_, name, &f, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(f.st_mode) && f.st_uid == geteuid())
        unlinkat(fd_, name, 0);
    });
  }
  ~FhOutFolder() { close(fd_); }

  // The pid a file of the folder is named by; 0 for a name of neither kind.
  static pid_t OwnerPid(const char* name) {
    static constexpr char kTemp[] = ".kv2save-";
    const bool temp = std::strncmp(name, kTemp, sizeof kTemp - 1) == 0;
    const char* digits = temp ? name + sizeof kTemp - 1 : name;
    const char* end = digits;
    long pid = 0;
    while (*end >= '0' && *end <= '9' && pid < 100000000) pid = pid * 10 + (*end++ - '0');
    if (end == digits || pid == 0) return 0;
    const bool named = temp ? *end == '-' && std::strlen(end + 1) == 6 : std::strcmp(end, ".wav") == 0;
    return named ? static_cast<pid_t>(pid) : 0;
  }

  // Calls visit(name, pid) for every file of the folder named by a pid.
  template <typename Visit>
  void Walk(Visit&& visit) const {
    const int again = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // closedir closes it
    DIR* dir = again >= 0 ? fdopendir(again) : nullptr;
    FhCheck(dir != nullptr, "the output folder cannot be read");
    while (const dirent* e = readdir(dir))
      if (const pid_t pid = OwnerPid(e->d_name); pid > 0) visit(e->d_name, pid);
    closedir(dir);
  }

  std::string path_, wav_;
  int fd_ = -1;
};

std::uint32_t FhLe32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

// Gains the player could hand over, the unusable ones included.
const float kFhGains[4][kEqGainCount] = {{1, 1, 1, 1, 1, 1, 1, 1, 1},
                                         {3.98f, 0.25f, 1, 2, 0.5f, 8, 0.1f, 1, 1},
                                         {1000, 0, 1e30f, -1, 1, 1, 1, 1000, 0},
                                         {NAN, INFINITY, 1, 1, 1, 1, 1, NAN, -INFINITY}};

struct FhHdr {
  char* lpData;
  std::uint32_t dwBufferLength;
  std::uint32_t rest[8];
};

// One play chunk of at most `most` bytes, without the equalizer.
std::int32_t FhChunk(std::vector<char>& buf, std::int32_t most) {
  FhHdr hdr{buf.data(), static_cast<std::uint32_t>(buf.size()), {}};
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  return efDecodePlayChunk(&hdr, most, &a, &b, nullptr, 0, &l, &r);
}

void FhPlay(const TDecGfp& rec, std::size_t variant) {
  FhHdr hdr{};
  std::vector<char> buf(18432 + 64);
  hdr.lpData = buf.data();
  hdr.dwBufferLength = static_cast<std::uint32_t>(18432 - variant % 7);
  const float* gains = kFhGains[variant % 4];
  const std::uint8_t eqOn = variant % 5 != 0;
  const std::int32_t block = 2 * rec.Channels;
  std::uint8_t a = 0, b = 0, l = 0, r = 0;
  // The player's chunk, or a short one; enough of them to rewind, seek and reach the end of a
  // short stream.
  const std::int32_t most = variant % 3 == 0 ? 13824 : 2304;
  for (int chunk = 0; chunk < 12; ++chunk) {
    const std::int32_t n = efDecodePlayChunk(&hdr, most, &a, &b, gains, eqOn, &l, &r);
    // A stream the decoder cannot go on with says so; then nothing more is asked, as the player does.
    if (n == kPlayStreamError) break;
    FhCheck(n >= 0 && n <= most && static_cast<std::uint32_t>(n) <= hdr.dwBufferLength, "chunk overruns");
    FhCheck(n % block == 0, "chunk of part frames");
    if (n == 0) break;
    if (chunk == 3) efRewindPlay();
    if (chunk == 5) {
      const std::uint32_t target = static_cast<std::uint32_t>(rec.TotalFrames) * 2 + variant * 4;
      const std::uint32_t at = efDecodeSeek(target, &a, &b);
      // Whole frames, never past the target.
      FhCheck(at % 4 == 0, "seek inside a frame");
      FhCheck(at <= target, "seek past its target");
    }
  }
}

// Plays on from where the stream is, without the equalizer, until its end or until at least `most`
// bytes have come; true when it reached the end.
bool FhPlayOn(std::vector<char>& buf, std::vector<char>& got, std::size_t most) {
  while (got.size() < most) {
    const std::int32_t n = FhChunk(buf, 13824);
    if (n <= 0) return n == 0;
    got.insert(got.end(), buf.begin(), buf.begin() + n);
  }
  return false;
}

// A rewind from where the decode to the WAV left the stream, its end: what it plays is that
// decode from its first sample. A stream of up to eight of the player's chunks is played to its
// end, which must come after exactly the record's length, so that a rewind landing a sample or a
// frame off shows even where the samples are all alike; a longer one only as far as a seek is
// compared, as playing it whole again would nearly double what its unit costs.
void FhRewindAgainstWholeDecode(const std::vector<char>& whole) {
  constexpr std::size_t kWholeUpTo = 8 * 13824, kStart = 3 * 13824;
  std::vector<char> buf(18432), got;
  efRewindPlay();
  const bool shortStream = whole.size() <= kWholeUpTo;
  const bool ended = FhPlayOn(buf, got, shortStream ? whole.size() + 1 : kStart);
  FhCheck(got.size() <= whole.size() && std::equal(got.begin(), got.end(), whole.begin()),
          "a rewind plays other samples than the decode from the start");
  FhCheck(shortStream ? ended && got.size() == whole.size() : got.size() == kStart,
          "a rewind plays another length than the record's");
}

// Seeks against the whole stream decoded from the start: each lands on that decode's samples at
// the position it returns, never gives more than remains, gives all that remains where it plays
// to the end, and a seek to the end gives nothing.
void FhSeekAgainstWholeDecode(const TDecGfp& rec, const std::vector<char>& whole, std::size_t variant) {
  std::vector<char> buf(18432);
  const auto block = static_cast<std::size_t>(2 * rec.Channels);
  const std::size_t total = whole.size() / block;
  const std::size_t targets[] = {
      total, 0, total / 2 + variant % 977, total / 3, total * 9 / 10, total - variant % 3};
  for (const std::size_t target : targets) {
    std::uint8_t a = 1, b = 1;
    const std::uint32_t at = efDecodeSeek(static_cast<std::uint32_t>(target * 4), &a, &b);
    FhCheck(at % 4 == 0 && at / 4 <= std::min(target, total), "seek past its target");
    const std::size_t from = at / 4 * block;
    std::vector<char> got;
    const bool ended = FhPlayOn(buf, got, 3 * 13824);
    FhCheck(got.size() <= whole.size() - from, "a seek gives more than remains");
    FhCheck(std::equal(got.begin(), got.end(), whole.begin() + static_cast<std::ptrdiff_t>(from)),
            "a seek gives other samples than the decode from the start");
    FhCheck(from == whole.size() || !got.empty(), "a seek gives nothing before the end");
    FhCheck(!ended || got.size() == whole.size() - from, "a seek ends before the decode from the start");
  }
}

// The whole stream decoded to a WAV file, which must say what it holds; its samples, nullopt when
// the decoder refused or failed. The file goes again at once, and the decoder leaves nothing.
std::optional<std::vector<char>> FhDecodeToWav(const TDecGfp& rec) {
  const FhOutFolder& folder = FhOutFolder::Get();
  TCodecName name;
  SetCodecName(name, folder.WavPath());
  std::vector<char> file;
  const bool done = efInitOutFile2(&name) > 0 && efDecoder(0) == kDecodeOk;
  if (done) {
    const int fd = openat(folder.Fd(), folder.WavName().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    FhCheck(fd >= 0 && fstat(fd, &st) == 0, "a finished WAV is missing");
    file.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < file.size()) {
      const ssize_t n = pread(fd, file.data() + got, file.size() - got, static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    close(fd);
    FhCheck(got == file.size(), "a finished WAV cannot be read");
    unlinkat(folder.Fd(), folder.WavName().c_str(), 0);
  }
  FhCheck(!folder.HoldsTemporary(), "the decoder left a file behind");
  if (!done) return std::nullopt;
  const auto* h = reinterpret_cast<const std::uint8_t*>(file.data());
  FhCheck(file.size() >= 44 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 36, "data", 4) == 0,
          "no WAV header");
  const std::uint32_t data = FhLe32(h + 40);
  FhCheck(FhLe32(h + 4) == 36 + data && std::size_t{data} + 44 == file.size(), "WAV sizes disagree");
  FhCheck(data % (2u * static_cast<std::uint32_t>(rec.Channels)) == 0, "WAV of part frames");
  // The length the record states is what the decode writes.
  FhCheck(
      data / (2u * static_cast<std::uint32_t>(rec.Channels)) == static_cast<std::uint32_t>(rec.TotalFrames),
      "WAV of another length than the record's");
  file.erase(file.begin(), file.begin() + 44);
  return file;
}

}  // namespace

// Every step scans, plays or decodes the whole stream, some of it twice: what an input costs
// grows with the audio its stream holds, about 50 samples a byte at most (frames of 72 bytes at
// 8 kHz converted to 44.1 kHz), most where parts are converted from another rate (a seek converts
// the segment it lands in whole). The cap on bytes lets an input span two of the decoder's blocks
// of 128 frames at the highest bit rates and several at common ones; an input whose stream is
// longer than kFhMaxFrames is cut short until it is not. That cap still leaves a stream three
// blocks at 48 kHz and eight of the converter's segments, and keeps the slowest units near a tenth
// of a second of CPU time in the fuzz build: libFuzzer's limit (-timeout) is wall time, on what
// may be a loaded machine.
constexpr std::size_t kFhMaxInput = 256 * 1024;
constexpr std::int32_t kFhMaxFrames = 1 << 19;  // sample frames: about 12 s at 44.1 kHz

namespace {

// Opens the bytes as the MP3 file, the programs' way; the memfd they are in, -1 when they do not open.
int FhOpen(const std::uint8_t* data, std::size_t size) {
  const int fd = KvFuzzMemfd(data, size);
  TCodecName in, dummy;
  SetCodecName(in, "/proc/self/fd/" + std::to_string(fd));
  SetCodecName(dummy, "99.99");
  if (efInitDecoder2(&in, &dummy) == 0) return fd;
  close(fd);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FhOutFolder::Get();  // the first unit of a run removes what killed runs left, whatever it holds
  size = std::min(size, kFhMaxInput);
  TDecGfp* rec = nullptr;
  FhCheck(efInitDecoder(&rec) == 0 && rec != nullptr, "init");
  int fd = FhOpen(data, size);
  while (fd >= 0 && rec->TotalFrames > kFhMaxFrames && size > 1) {
    close(fd);
    // Where the limit falls if the audio is spread evenly over the bytes, less an eighth; cut
    // again if it is not.
    const auto frames = static_cast<std::uint64_t>(rec->TotalFrames);
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size - 1, size * 7 / 8 * kFhMaxFrames / frames));
    fd = size > 0 ? FhOpen(data, size) : -1;
  }
  if (fd >= 0) {
    FhCheck(rec->Channels == 1 || rec->Channels == 2, "channels");
    FhCheck(rec->SampleRate >= 8000 && rec->SampleRate <= 48000, "rate");
    FhCheck(rec->Layer >= 1 && rec->Layer <= 3 && rec->MpegVersion >= 1 && rec->MpegVersion <= 3, "version");
    // A free-format frame's rate comes from its size: at most 4 KB (the largest frame libmpg123
    // reads) of 384 samples at 48 kHz, 4,096 kbit/s.
    FhCheck(rec->BitRate >= 0 && rec->BitRate <= 4096, "bit rate");
    FhCheck(rec->TotalFrames >= 0 && std::isfinite(rec->DurationSecs), "length");
    FhPlay(*rec, size);
    if (const auto whole = FhDecodeToWav(*rec)) {
      FhRewindAgainstWholeDecode(*whole);
      FhSeekAgainstWholeDecode(*rec, *whole, size);
    }
    close(fd);
  }
  efDispose_pDecGfp();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Seeds: MPEG audio frames built here (silent ones and ones of arbitrary main data), with and
// without an encoder's info frame, tags, a cut end; and the inputs that once failed.
// ---------------------------------------------------------------------------------------------
namespace {

struct FhFormat {
  int version;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int rate;     // Hz
  int kbps;
  bool mono;
};

int FhFrameLength(const FhFormat& f, bool pad) {
  return (f.version == 1 ? 144000 : 72000) * f.kbps / f.rate + (pad ? 1 : 0);
}

void FhAddFrame(std::vector<std::uint8_t>& out, const FhFormat& f, std::uint32_t& noise, bool silent) {
  static const int kV1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kV2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  int index = 1;
  while (index < 14 && (f.version == 1 ? kV1 : kV2)[index] != f.kbps) ++index;
  const int base = f.version == 1 ? 44100 : f.version == 2 ? 22050 : 11025;
  const int rateBits = f.rate == base ? 0 : f.rate * 147 == base * 160 ? 1 : 2;
  const std::uint8_t versionBits = f.version == 1 ? 0x18 : f.version == 2 ? 0x10 : 0x00;
  const std::size_t start = out.size();
  out.push_back(0xFF);
  out.push_back(static_cast<std::uint8_t>(0xE0 | versionBits | 0x02 | 0x01));
  out.push_back(static_cast<std::uint8_t>(index << 4 | rateBits << 2));
  out.push_back(f.mono ? 0xC4 : 0x44);
  out.resize(start + static_cast<std::size_t>(FhFrameLength(f, false)), 0);
  if (silent) return;
  for (std::size_t i = start + 4; i < out.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    out[i] = static_cast<std::uint8_t>(noise >> 24);
  }
}

// The encoder's info frame: frame count, encoder delay and padding, its CRC over what precedes it.
void FhAddInfoFrame(std::vector<std::uint8_t>& out, FhFormat f, std::uint32_t frames, int delay,
                    int padding) {
  f.kbps = 128;  // room for the tag at every rate
  std::uint32_t unused = 0;
  const std::size_t start = out.size();
  FhAddFrame(out, f, unused, true);
  const std::size_t side = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
  std::uint8_t* x = &out[start + 4 + side];
  std::memcpy(x, "Xing\0\0\0\x0F", 8);
  for (int i = 0; i < 4; ++i) x[8 + i] = static_cast<std::uint8_t>(frames >> (24 - 8 * i));
  for (int i = 0; i < 100; ++i) x[16 + i] = static_cast<std::uint8_t>(i * 255 / 100);
  std::uint8_t* lame = x + 120;
  std::memcpy(lame, "LAME3.100", 9);
  const std::uint32_t dp = static_cast<std::uint32_t>(delay) << 12 | static_cast<std::uint32_t>(padding);
  lame[21] = static_cast<std::uint8_t>(dp >> 16);
  lame[22] = static_cast<std::uint8_t>(dp >> 8);
  lame[23] = static_cast<std::uint8_t>(dp);
  std::uint16_t crc = 0;
  for (const std::uint8_t* p = &out[start]; p < lame + 34; ++p) {
    crc ^= *p;
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  lame[34] = static_cast<std::uint8_t>(crc >> 8);
  lame[35] = static_cast<std::uint8_t>(crc);
}

std::vector<std::uint8_t> FhStream(const FhFormat& f, int frames, bool info, bool silent,
                                   std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  if (info) FhAddInfoFrame(out, f, static_cast<std::uint32_t>(frames), 576, 1000);
  for (int i = 0; i < frames; ++i) FhAddFrame(out, f, seed, silent);
  return out;
}

}  // namespace

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  const FhFormat cd{1, 44100, 128, false}, mono2{2, 22050, 32, true}, low25{3, 11025, 16, true},
      v48{1, 48000, 320, false};
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(FhStream(cd, 12, false, true, 1));
  seeds.push_back(FhStream(cd, 12, true, false, 2));
  seeds.push_back(FhStream(mono2, 16, true, false, 3));
  seeds.push_back(FhStream(low25, 10, false, false, 4));
  seeds.push_back(FhStream(v48, 6, true, true, 5));
  // Several of the decoder's blocks of 128 frames, and a part converted across their joins.
  seeds.push_back(FhStream(cd, 400, true, false, 10));
  seeds.push_back(FhStream(mono2, 520, false, false, 11));
  std::vector<std::uint8_t> joined = FhStream(mono2, 150, true, false, 12);
  const std::vector<std::uint8_t> after = FhStream(cd, 150, false, false, 13);
  joined.insert(joined.end(), after.begin(), after.end());
  seeds.push_back(joined);
  // The costliest kind: parts at two rates joined again and again, most of it converted, longer
  // than the cap and cut to it.
  std::vector<std::uint8_t> many;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const std::vector<std::uint8_t> low = FhStream(mono2, 100, false, false, 20 + i);
    const std::vector<std::uint8_t> high = FhStream(v48, 6, false, false, 30 + i);
    many.insert(many.end(), low.begin(), low.end());
    many.insert(many.end(), high.begin(), high.end());
  }
  seeds.push_back(many);
  // Cut inside a frame, its info frame counting more.
  std::vector<std::uint8_t> cut = FhStream(cd, 20, true, false, 6);
  cut.resize(cut.size() * 2 / 3 + 101);
  seeds.push_back(cut);
  // Behind an ID3v2 tag and before an ID3v1 tag.
  std::vector<std::uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1};
  tagged.resize(10 + 257, 0);
  const std::vector<std::uint8_t> body = FhStream(mono2, 8, true, false, 7);
  tagged.insert(tagged.end(), body.begin(), body.end());
  std::vector<std::uint8_t> v1(128, ' ');
  std::memcpy(v1.data(), "TAGTitle", 8);
  tagged.insert(tagged.end(), v1.begin(), v1.end());
  seeds.push_back(tagged);
  // A variable-rate tag stating one sample, one audio frame, then zeros up to the input limit: a bit
  // rate taken from the size over one sample overflows an int.
  std::vector<std::uint8_t> one;
  FhAddInfoFrame(one, cd, 1, 576, 575);
  std::uint32_t noise = 8;
  FhAddFrame(one, cd, noise, true);
  one.resize(kFhMaxInput, 0);
  seeds.push_back(one);
  seeds.push_back(KvFuzzHex("fffb9064"));  // a lone frame header
  // Regression rows (hex) for inputs that once failed.
  seeds.push_back(KvFuzzHex(kFhXingFrameCountAllOnes));    // held the open for half a minute
  seeds.push_back(KvFuzzHex(kFhFreeFormatPastTheTables));  // a bit rate past 448
  seeds.push_back(KvFuzzHex(kFhMangledSeek));  // a length short of what it reads, seeks that landed nowhere
  seeds.push_back(KvFuzzHex(kFhSlowConversionA));  // ran out of time converting 8 kHz parts
  seeds.push_back(KvFuzzHex(kFhSlowConversionB));
  return seeds;
}
