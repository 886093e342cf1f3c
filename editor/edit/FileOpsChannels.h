// Separating a multichannel file into one file per channel and combining mono files into one:
// the mode rule, de- and interleaving, the copied headers and the two writers. Both modes
// write each output block by block as it is produced: file mode on one thread, memory mode
// on all cores (separate: the files at once; combine: the blocks' reads and interleaving).
// Both write the same bytes and report the same first failure, and every output goes
// through the safe writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FileOpsWalk.h"

namespace fileops {

// The memory rule's choice between memory and file mode. Memory when Free (free physical
// memory div 10 x 8) is greater than Need; then, for a file above 409,600,000 bytes, the user
// is asked whether to switch to file mode.
enum class TChanMode { Memory, AskLarge, NotEnoughMemory };
constexpr std::uint64_t kLargeFileBytes = 409600000;
TChanMode ChooseChanMode(std::uint64_t Free, std::uint64_t Need, std::uint64_t FileSize);

// Sample k of each of Frames frames of Src (Channels x Bytes per frame) to Dst[k].
void Deinterleave(const std::uint8_t* Src, std::size_t Frames, int Channels, int Bytes,
                  std::uint8_t* const* Dst);
// The reverse: Src[k] supplies channel k of each frame of Dst.
void Interleave(const std::uint8_t* const* Src, std::size_t Frames, int Channels, int Bytes,
                std::uint8_t* Dst);

// The mono header of a separated channel: the open file's header bytes with one channel, the
// byte rate and block align of one channel, and the speaker bit as mask; sizes for Frames.
std::vector<std::uint8_t> MonoHeader(const std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FmtPos,
                                     std::uint32_t SampleRate, int Bytes, std::uint32_t Mask,
                                     std::uint64_t Frames);
// The combined header: the first input's header bytes with the channel count, byte rate,
// block align and mask of the output, the "fact" count set to Frames, and the sizes patched.
std::vector<std::uint8_t> CombinedHeader(const std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FmtPos,
                                         std::uint64_t FactPos, int Channels, int Bytes,
                                         std::uint32_t SampleRate, std::uint32_t Mask, std::uint64_t Frames);

struct TChanWriteResult {
  bool Ok = true;
  std::string Path;   // the file that failed
  std::string Error;  // the system's text
};

struct TSeparateJob {
  const std::uint8_t* Header = nullptr;  // the open file's first HdrSize bytes
  std::uint32_t HdrSize = 0;
  std::uint64_t FmtPos = 12;
  const std::uint8_t* Data = nullptr;  // the first frame
  std::uint64_t Frames = 0;
  int Channels = 0;
  int Bytes = 2;  // per sample
  std::uint32_t SampleRate = 0;
  std::vector<std::string> Names;    // one per channel
  std::vector<std::uint32_t> Masks;  // one per channel
  bool FileMode = false;
};
TChanWriteResult WriteSeparated(const TSeparateJob& Job);

struct TCombineInput {
  std::string Path;
  TFileOpsHdr Hdr;
};
struct TCombineJob {
  std::vector<TCombineInput> Inputs;  // in channel order
  std::vector<std::uint8_t> Header;   // the combined header (CombinedHeader)
  std::uint64_t Frames = 0;           // M
  int Bytes = 2;
  std::string OutPath;
  bool FileMode = false;
};
TChanWriteResult WriteCombined(const TCombineJob& Job);

}  // namespace fileops
