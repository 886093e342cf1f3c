// The mixer's data model: the output file's description, the record of one input lane and
// the unit-wide constants. Plain C++, shared by the window, its workers and the sample code.
#pragma once
#include <array>
#include <cstdint>

#include "WaveHeader.h"
#include "WaveSpeakers.h"

constexpr int kMxrLanes = 8;
constexpr int kMxrOutIndex = 9;  // the output in the Index arguments of the header reader and images
constexpr std::uint32_t kMxrNotPlaced = 0xFFFFFFFFu;
constexpr std::uint16_t kMxrNoPlayCh = 0xFFFF;
constexpr std::uint8_t kMxrMixChan = 0x3F;
// Size above which opening an existing output asks for file mode.
constexpr std::uint64_t MxrLargeFileSize = 102400000;
// Frames between two progress reports of the render passes.
constexpr std::uint32_t kMxrProgressFrames = 1000;

// The format fields the output and every lane share (NumChn to ExtChanArray).
struct TMxrFormat {
  std::uint16_t NumChn = 0;
  std::uint32_t SampleRate = 0;
  std::uint8_t BlockAlign = 0;
  std::uint8_t BitSample = 0;
  std::uint32_t AvgRate = 0;
  std::uint16_t FormatTag = 0;
  std::uint16_t CbSz = 0;  // output only
  std::uint32_t ChMask = 0;
  TReadType RdType = M8;
  // Bytes in front of the first sample byte; 0 for a lane whose header has been stripped.
  std::uint32_t HdrSize = 0;
  TExtChansArr ExtChanArray{};
};

struct TOutInfo : TMxrFormat {
  std::uint32_t HFactor = 0;  // frames per pixel column of the output image
  // Output frame (from 1) where lane i + 1 starts; kMxrNotPlaced when it is not on the output.
  std::array<std::uint32_t, kMxrLanes> ChStart{};
};

struct TMxrChanInfo : TMxrFormat {
  std::array<std::uint8_t, 8> MixChans{};  // kMxrMixChan: lane channel i goes into output channel i
  std::uint32_t HFactor = 0;
  std::uint32_t SelStart = 0;
  std::uint32_t SelEnd = 0;
  std::uint32_t FadeInLen = 0;
  std::uint32_t FadeOutLen = 0;
  bool Selected = false;
};

// Bytes per sample of a layout (1, 2 or 3).
inline int MxrSampleBytes(TReadType RdType) { return RdType == MC24 ? 3 : RdType <= S8 ? 1 : 2; }
