// The stereolize result's size and header, without widgets: the memory rule, the 4 GiB
// limit, and the patch that turns the copied mono header into the stereo one.
#pragma once
#include <cstdint>

#include "SysTypes.h"

// Bytes of the stereo stream made from a mono stream: 2 x MonoSize - HdrSize.
std::uint64_t StereoStreamSize(std::uint64_t MonoSize, std::uint32_t HdrSize);

// The memory rule: the dialog holds two stereo copies, four times the mono stream. True
// when FreePhys div 10 x 8 covers that.
bool StereoMemoryFits(std::uint64_t MonoSize, std::uint64_t FreePhys);

// A stereo stream of this size can be written as a wave file: below 4 GiB.
bool StereoSizeFits(std::uint64_t StereoSize);

enum class TStereoPatch { Done, TooLarge, NoFmtChunk };

// Patches the header bytes of the stereo stream in place: the RIFF size and the data size
// for StereoSize, and the format fields (PCM, 2 channels, 44,100 Hz, 176,400 bytes a second,
// block align 4, 16 bits) into the body of the "fmt " chunk wherever the chunk walk finds
// it; every other byte of the header stays. Nothing is written unless it is Done.
TStereoPatch StereoPatchHeader(Byte* Hdr, std::uint32_t HdrSize, std::uint64_t StereoSize);
