// Loading a virtual disc and reading its bytes.
#include "AspiVirtualDisc.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "WaveLE.h"

namespace kvaspi {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Checks the 12-byte RIFF/WAVE header, then walks the chunks from byte 12. Each chunk header is a
// 4-byte tag and a little-endian 32-bit length. A "fmt " chunk sets fmtOk only for format tag 1, 2
// channels, 44100 Hz and 16 bits per sample. A later fmt chunk can clear it again. A "data" chunk
// met before an accepted fmt ends the search with failure.
bool VdFindCdAudio(std::istream& In, std::uint64_t Size, const std::string& File, std::uint64_t& Offset,
                   std::uint64_t& Bytes, std::string& Error) {
  std::uint8_t riff[12];
  if (!In.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    Error = File + ": not a RIFF WAVE file";
    return false;
  }
  std::uint64_t pos = 12;
  bool fmtOk = false;
  while (pos + 8 <= Size) {
    std::uint8_t ck[16];
    In.seekg(static_cast<std::streamoff>(pos));
    if (!In.read(reinterpret_cast<char*>(ck), 8)) break;
    const std::uint32_t len = wave::LoadLE32(ck + 4);
    if (std::memcmp(ck, "fmt ", 4) == 0 && len >= 16) {
      if (!In.read(reinterpret_cast<char*>(ck), 16)) break;
      fmtOk = wave::LoadLE16(ck) == 1 && wave::LoadLE16(ck + 2) == 2 && wave::LoadLE32(ck + 4) == 44100 &&
              wave::LoadLE16(ck + 14) == 16;
    } else if (std::memcmp(ck, "data", 4) == 0) {
      if (!fmtOk) break;
      Offset = pos + 8;
      // Clips a length that runs past the file, then drops any partial 4-byte stereo frame.
      // Example: len 1003 with 2000 bytes left gives 1003 / 4 * 4 = 1000.
      Bytes = std::min<std::uint64_t>(len, Size - Offset) / 4 * 4;
      return true;
    }
    // 64-bit: a size near 4 GiB must not wrap the step to nothing.
    pos += 8 + std::uint64_t{len} + (len & 1);
  }
  // Reached when the chunks run out, when a read fails, or when data comes before an accepted fmt
  // chunk.
  Error = File + ": not 44,100 Hz 16-bit stereo PCM";
  return false;
}

// Blank and comment-only lines are skipped, and words after the LBA are ignored. Starts must rise
// strictly, including past tracks already in Tracks at the call, and tracks appended before a bad
// line stay in Tracks. A stream that failed to open yields no lines, so the result is true with
// nothing appended.
bool VdReadToc(std::istream& In, const std::string& File, std::uint32_t LeadOut, std::vector<DiscTrack>& Tracks,
               std::string& Error) {
  std::string line;
  while (std::getline(In, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string kind;
    long long lba = -1;
    if (!(words >> kind)) continue;
    if (!(words >> lba) || lba < 0 || lba >= LeadOut || (kind != "audio" && kind != "data") ||
        (!Tracks.empty() && lba <= Tracks.back().Start)) {
      Error = File + ": bad line \"" + line + "\"";
      return false;
    }
    Tracks.push_back(DiscTrack{static_cast<std::uint32_t>(lba), kind == "audio"});
  }
  return true;
}

// Clearing first keeps a reload from mixing in the previous disc's tracks. The error_code
// overloads make an unreadable path fall through to the error message instead of throwing.
bool VirtualDisc::Load(const std::string& Path, std::string& Error) {
  FTracks.clear();
  FSegments.clear();
  FLeadOut = 0;
  std::error_code ec;
  if (fs::is_directory(Path, ec)) return LoadFolder(Path, Error);
  if (fs::is_regular_file(Path, ec)) return LoadImage(Path, Error);
  Error = Path + ": no such folder or image";
  return false;
}

bool VirtualDisc::LoadFolder(const std::string& Path, std::string& Error) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Path, ec)) {
    std::string ext = e.path().extension().string();
    // Lower-casing lets ".WAV" match too.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".wav" && e.is_regular_file()) files.push_back(e.path().string());
  }
  // Track order is a byte-wise sort of the full paths, so "10.wav" comes before "2.wav".
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    Error = Path + ": no .wav tracks";
    return false;
  }
  // Byte offset on the disc where the next track begins; it stays a multiple of kCdSectorBytes.
  std::uint64_t disc = 0;
  for (const auto& f : files) {
    Segment s;
    s.File = f;
    std::ifstream in(f, std::ios::binary);
    std::error_code sizeError;
    const std::uint64_t size = fs::file_size(f, sizeError);
    if (sizeError || !VdFindCdAudio(in, size, f, s.FileOffset, s.Bytes, Error)) {
      if (sizeError) Error = f + ": " + sizeError.message();
      return false;
    }
    s.DiscOffset = disc;
    FTracks.push_back(DiscTrack{static_cast<std::uint32_t>(disc / kCdSectorBytes), true});
    // Rounds the track up to whole sectors. Example: 5000 bytes gives (5000 + 2351) / 2352 = 3
    // sectors, or 7056 bytes. Bytes 5000..7055 belong to no segment, so ReadBytes returns zeros
    // there.
    disc += (s.Bytes + kCdSectorBytes - 1) / kCdSectorBytes * kCdSectorBytes;
    FSegments.push_back(s);
  }
  FLeadOut = static_cast<std::uint32_t>(disc / kCdSectorBytes);
  return true;
}

bool VirtualDisc::LoadImage(const std::string& Path, std::string& Error) {
  // The whole file is one segment at disc offset 0. The lead-out counts only whole sectors, so a
  // trailing partial sector lies past it.
  const std::uint64_t size = fs::file_size(Path);
  FSegments.push_back(Segment{Path, 0, 0, size});
  FLeadOut = static_cast<std::uint32_t>(size / kCdSectorBytes);
  // A missing TOC is not an error: the stream fails to open, no tracks are read, and the image
  // becomes one audio track at LBA 0.
  std::string toc = fs::path(Path).replace_extension(".toc").string();
  if (!fs::exists(toc)) toc = Path + ".toc";
  std::ifstream in(toc);
  if (!VdReadToc(in, toc, FLeadOut, FTracks, Error)) return false;
  if (FTracks.empty() && FLeadOut > 0) FTracks.push_back(DiscTrack{0, true});
  if (FTracks.empty()) {
    Error = Path + ": empty image";
    return false;
  }
  return true;
}

bool VirtualDisc::IsTrackStart(std::uint32_t Lba) const {
  return std::any_of(FTracks.begin(), FTracks.end(), [&](const DiscTrack& t) { return t.Start == Lba; });
}

// Zero-filling first makes the gaps read as zeros: before the disc, between segments, past the
// end, and after a failed open or read. For each segment, [a, b) is the overlap of the request
// with its disc bytes. Example: Offset -100 and Count 200 against a segment at disc 0 give a = 0
// and b = 100. Those bytes go to Out + 100, read from FileOffset.
void VirtualDisc::ReadBytes(std::int64_t Offset, std::uint8_t* Out, std::size_t Count) const {
  std::memset(Out, 0, Count);
  const std::int64_t end = Offset + static_cast<std::int64_t>(Count);
  for (const auto& s : FSegments) {
    const std::int64_t a = std::max<std::int64_t>(Offset, static_cast<std::int64_t>(s.DiscOffset));
    const std::int64_t b = std::min<std::int64_t>(end, static_cast<std::int64_t>(s.DiscOffset + s.Bytes));
    if (a >= b) continue;
    const int fd = ::open(s.File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::uint8_t* dst = Out + (a - Offset);
    std::size_t want = static_cast<std::size_t>(b - a);
    off_t from = static_cast<off_t>(s.FileOffset + static_cast<std::uint64_t>(a) - s.DiscOffset);
    // pread may return fewer bytes than asked, so it loops. An error or end of file leaves the
    // rest zero. pread uses no file position, so nothing is shared between calls.
    while (want > 0) {
      const ssize_t got = ::pread(fd, dst, want, from);
      if (got <= 0) break;
      dst += got;
      want -= static_cast<std::size_t>(got);
      from += got;
    }
    ::close(fd);
  }
}

}  // namespace kvaspi
