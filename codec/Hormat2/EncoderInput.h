// What the encoder reads from a wave file before encoding it: where the samples lie, by the
// wave library's header walk, and the rate the MP3 stream will carry. Widget-free plain C++.
#pragma once

#include <cstdint>
#include <string>

#include "WaveChunkWalk.h"

namespace hormat2 {

// Where the samples of a wave file lie, read by the same header walk as the editor's: the
// encoder takes exactly the files the editor can hold.
struct WavLayout {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;            // container bits: 8, 16 or 24
  std::uint32_t Mask = 0;  // EXTENSIBLE channel mask, 0 for plain PCM
  std::uint64_t DataOffset = 0;
  std::uint64_t Frames = 0;  // whole frames the file really holds
  int BlockAlign() const { return Channels * Bits / 8; }
};

// False with a reason when the header is one the editor would refuse, or its rate is beyond
// what the encoder takes as input (above INT_MAX).
bool ReadWavLayout(std::uint64_t fileSize, const TWavReadAt& readAt, WavLayout& out, std::string& why);

// The rate an MP3 stream can carry that is nearest to rate (the lower on a tie); any 32-bit
// rate a header holds.
int NearestMp3Rate(std::uint32_t rate);

}  // namespace hormat2
