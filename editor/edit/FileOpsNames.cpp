/*
 * Builds the file names and split points the file-level commands need: a text inserted before a
 * ".wav" suffix, a test of whether two names reach one file, a cursor rounded to a CD-sector
 * boundary, one output name per separated channel, and the speaker bit recovered from such a name.
 * The last two mirror each other through the speaker short names, as a separated file's
 * three-letter prefix maps back to a bit of the channel mask.
 */
#include "FileOpsNames.h"

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "FalseWarnings.h"

namespace fileops {

// Stops at the first ".wav" anywhere in the path, folders included, and needs three characters
// after the dot. When none is found, at stays 0 and Text goes in front: "song.wav" with "_1" gives
// "song_1.wav".
std::string InsertBeforeWav(const std::string& Path, const std::string& Text) {
  std::size_t at = 0;
  for (std::size_t i = 0; i + 4 <= Path.size(); ++i) {
    if (Path[i] == '.' && std::toupper(static_cast<unsigned char>(Path[i + 1])) == 'W' &&
        std::toupper(static_cast<unsigned char>(Path[i + 2])) == 'A' &&
        std::toupper(static_cast<unsigned char>(Path[i + 3])) == 'V') {
      at = i;
      break;
    }
  }
  std::string out = Path;
  out.insert(at, Text);
  return out;
}

bool SameFileName(const std::string& A, const std::string& B) {
  namespace fs = std::filesystem;
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(fs::absolute(A, ea), ea);
  const fs::path cb = fs::weakly_canonical(fs::absolute(B, eb), eb);
  // When either name cannot be resolved, only the lexically normalised forms are compared.
  if (ea || eb) return fs::path(A).lexically_normal() == fs::path(B).lexically_normal();
  return ca == cb;
}

TCdSplit CdSectorSplit(std::uint32_t CursorPos, std::uint32_t DataSize) {
  TCdSplit s;
  // Unsigned, as the limit is stated: a file shorter than the limit wraps and passes here,
  // but its cursor cannot pass the first test then.
  if (!(CursorPos > 588 && CursorPos < DataSize / 4 - 587)) return s;
  // b is the byte offset of the frame before the 1-based cursor; 588 frames of 4 bytes fill one
  // 2,352-byte sector.
  const std::uint32_t b = (CursorPos - 1) * 4;
  const std::uint32_t r = b % 2352;
  // Rounds to the nearer sector boundary, a remainder of exactly half (1176) rounding down. Cursor
  // 1000: b 3996, r 1644, moved 4704, MoveBytes +708, Cursor 1177.
  const std::uint32_t moved = r <= 1176 ? b - r : b - r + 2352;
  s.Ok = true;
  s.MoveBytes = static_cast<std::int32_t>(moved) - static_cast<std::int32_t>(b);
  s.Cursor = moved / 4 + 1;
  return s;
}

std::vector<std::string> SeparateOutputNames(const std::string& FileName, const TExtensChansArray& ExtChans,
                                             int NumChannels) {
  const std::filesystem::path p(FileName);
  std::string folder = p.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string name = p.filename().string();
  std::vector<std::string> out;
  for (int k = 0; k < NumChannels; ++k) {
    // A channel counts as named only inside the table, with a nonzero speaker and a short text;
    // otherwise the third channel, for example, becomes "C3_".
    const bool named = k < kMaxExtChannels && ExtChans[k].ChanEnum != 0 && !ExtChans[k].ShrtTxt.empty();
    KV_FALSE_WARNINGS_BEGIN(STRING_COPY)
    const std::string prefix = named ? ExtChans[k].ShrtTxt : "C" + std::to_string(k + 1);
    KV_FALSE_WARNINGS_END
    out.push_back(folder + prefix + "_" + name);
  }
  return out;
}

std::uint32_t ChanFilePrefix(const std::string& FileName) {
  static const std::array<const char*, kMaxExtChannels> kPrefix = {"FL_", "FR_", "FC_", "LFS", "BL_", "BR_",
                                                                   "FLC", "FRC", "BC_", "SL_", "SR_", "TC_",
                                                                   "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
  const std::string name = std::filesystem::path(FileName).filename().string();
  if (name.size() < 3) return 0;
  for (std::size_t k = 0; k < kPrefix.size(); ++k)
    if (std::memcmp(name.data(), kPrefix[k], 3) == 0) return 1u << k;
  return 0;
}

}  // namespace fileops
