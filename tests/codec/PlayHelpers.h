// The player's side of efDecodePlayChunk for the decoder tests: its wave header, its buffer sizes
// and its loop that asks for chunks until the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CodecContract.h"

namespace codectest {

// The player's wave header: the buffer address, its length, then fields the library leaves alone.
struct PlayerWaveHdr {
  char* lpData;
  std::uint32_t dwBufferLength;
  std::uint32_t dwBytesRecorded;
  std::uintptr_t dwUser;
  std::uint32_t dwFlags, dwLoops;
  void* lpNext;
  std::uintptr_t reserved;
};

constexpr std::int32_t kPlayBuffSize = 18432;
constexpr std::int32_t kChunkLimit = kPlayBuffSize - 4608;

// Opens mp3 for playing (as the player does at open); the record, or nullptr.
TDecGfp* OpenForPlay(const std::string& mp3);

struct Played {
  std::vector<std::int16_t> samples;
  bool anyLeftClip = false, anyRightClip = false;
};

// Chunks until the library reports the end, as the player's buffers ask for them.
Played PlayAll(const float* gains, std::uint8_t eqOn);
// One chunk without the equalizer: its result (bytes, 0 at the end, below 0 on failure), errno as
// the call left it.
std::int32_t PlayOneChunk();
// Chunks without the equalizer until they hold at least frames sample frames, or the end.
std::vector<std::int16_t> PlayFrames(std::size_t frames, int channels);

// A path in this process's folder for decoder test outputs.
std::string DecTmp(const std::string& name);

}  // namespace codectest
