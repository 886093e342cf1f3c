// The header reads of merge and combine: thin callers of the one chunk walk that say where
// "fmt " (and "fact") stand, so a copied header is rewritten where its fields really are, and
// the rewrite itself. Plain C++ over the wave library only.
#pragma once
#include <cstdint>
#include <string>

#include "WaveChunkWalk.h"

namespace fileops {

// What a file to merge or combine holds, from its header.
struct TFileOpsHdr {
  std::uint16_t FormatTag = 0;
  std::uint16_t NumChannels = 0;
  std::uint32_t SampleRate = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsSample = 0;
  std::uint16_t ValidBits = 0;
  std::uint32_t ChanMask = 0;
  TReadType ReadType = M8;
  std::uint32_t DataStart = 0;  // first byte behind the "data" chunk's size field
  std::uint32_t DataLen = 0;    // the data chunk only, whole frames the file holds
  std::uint64_t FileSize = 0;
  std::uint64_t FmtPos = 0;   // offset of the "fmt " id
  std::uint64_t FactPos = 0;  // offset of the "fact" id before the data (0: none)
};

// Outcomes of the file to merge, each with its own text; Ok with FormatTag 0 is a format the
// editor does not hold (the compatibility check refuses it).
enum class TMergeHdr { Ok, OpenFailed, NotRiff, NotWave, ExtBits, Invalid };
TMergeHdr ReadMergeHeader(const std::string& Path, TFileOpsHdr& Out);
TMergeHdr MergeHeaderFrom(const TWavHdrWalk& W, TFileOpsHdr& Out);
const char* MergeHdrMessage(TMergeHdr R);  // "" for Ok

// Outcomes of a file to combine: the invalid-format text names the path.
enum class TCombineHdr { Ok, OpenFailed, Invalid, ExtBits };
TCombineHdr ReadCombineHeader(const std::string& Path, TFileOpsHdr& Out);
TCombineHdr CombineHeaderFrom(const TWavHdrWalk& W, TFileOpsHdr& Out);
std::string CombineHdrMessage(TCombineHdr R, const std::string& Path);  // "" for Ok

// The number of the lowest set bit among speakers 0..17, -1 when none is set.
int SpeakerIndex(std::uint32_t ChanMask);

// Rewrites channel count, byte rate, block align and (EXTENSIBLE) the mask of a copied header
// at the "fmt " chunk found at FmtPos: at 22, 28, 32 and 40 when it stands at 12. False when
// those fields lie outside the HdrSize bytes.
bool RewriteChannelFields(std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FmtPos,
                          std::uint16_t Channels, std::uint32_t ByteRate, std::uint16_t BlockAlign,
                          std::uint32_t ChanMask);
// Sets the frame count of a "fact" chunk at FactPos; nothing when there is none.
void RewriteFactCount(std::uint8_t* Hdr, std::uint32_t HdrSize, std::uint64_t FactPos, std::uint32_t Frames);

}  // namespace fileops
