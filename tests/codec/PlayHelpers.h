// The player's side of efDecodePlayChunk for the decoder tests: its wave header, its buffer sizes
// and its loop that asks for chunks until the end.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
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

// A chunk played under a fault: its result, errno as the call left it, the faults it met.
struct FaultedChunk {
  std::int32_t Result = 0;
  int Errno = 0;
  int Faults = 0;
};
// One chunk without the equalizer into a buffer made before any fault is set, that
// AppendChunk then appends to out (allocating, so after the fault has ended).
FaultedChunk PlayChunkRaw();
void AppendChunk(std::vector<std::int16_t>& out, const FaultedChunk& c);
// The two at once.
FaultedChunk PlayChunkInto(std::vector<std::int16_t>& out);
// One chunk under a fault of Scope (made from args) when armed, Faults from faultCount; its
// samples appended to out once the fault has ended.
template <class Scope, class... Args>
FaultedChunk PlayChunkUnder(std::vector<std::int16_t>& out, bool armed, int (*faultCount)(), Args... args) {
  FaultedChunk c;
  {
    std::optional<Scope> fault;
    if (armed) fault.emplace(args...);
    c = PlayChunkRaw();
    c.Faults = faultCount();
  }
  AppendChunk(out, c);
  return c;
}
// Plays the open stream to its end through chunk(out, armed), every chunk armed: one that meets
// a fault must fail with ENOMEM as memory refused, and is asked for again unarmed, going on where
// it stopped. Returns how many chunks failed so; any other failure fails the test.
template <class ChunkFn>
int PlayThroughMemoryRefusals(std::vector<std::int16_t>& out, ChunkFn chunk) {
  int refused = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    FaultedChunk c = chunk(out, true);
    if (c.Faults > 0) {
      ++refused;
      EXPECT_EQ(c.Result, kPlayReadError);
      EXPECT_EQ(c.Errno, ENOMEM);
      if (c.Result != kPlayReadError) return refused;
      c = chunk(out, false);
    }
    EXPECT_GE(c.Result, 0);
    if (c.Result <= 0) return refused;
  }
  ADD_FAILURE() << "the play never ended";
  return refused;
}

// A path in this process's folder for decoder test outputs.
std::string DecTmp(const std::string& name);

}  // namespace codectest
