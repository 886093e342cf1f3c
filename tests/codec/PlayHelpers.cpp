/*
 * Drives the decoder's PlayChunk the way the player does. Each call fills the wave header's buffer
 * with 16-bit samples and returns their length in bytes: 0 at the end, below 0 on failure.
 * PlayUpTo gathers such chunks into one vector and ORs the clip flags of every chunk. PlayChunkRaw
 * writes into one buffer made at start-up and leaves the copying to AppendChunk. Every helper
 * plays from wherever the stream opened by OpenForPlay stands.
 */
#include "PlayHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "CodecLibs.h"
#include "TestEnv.h"

namespace codectest {

namespace {
// Chunks until they hold at least samples samples, or the end.
Played PlayUpTo(std::size_t samples, const float* gains, std::uint8_t eqOn) {
  Played p;
  std::vector<char> buf(kPlayBuffSize);
  PlayerWaveHdr hdr{};
  hdr.lpData = buf.data();
  hdr.dwBufferLength = kPlayBuffSize;
  // Set once and passed by address, so whatever PlayChunk leaves in them carries into the next
  // chunk.
  std::uint8_t flagA = 1, flagB = 1;
  while (p.samples.size() < samples) {
    // Primed with 7, neither 0 nor 1, so the checks below catch a call that leaves a clip flag
    // unwritten.
    std::uint8_t l = 7, r = 7;
    const std::int32_t n = Decoder().PlayChunk(&hdr, kChunkLimit, &flagA, &flagB, gains, eqOn, &l, &r);
    EXPECT_TRUE(l == 0 || l == 1);
    EXPECT_TRUE(r == 0 || r == 1);
    // The end (0) and a failure (below 0) both stop the loop, and the result does not tell them
    // apart.
    if (n <= 0) break;
    EXPECT_LE(n, kChunkLimit);
    p.anyLeftClip |= l != 0;
    p.anyRightClip |= r != 0;
    const std::int16_t* s = reinterpret_cast<const std::int16_t*>(buf.data());
    // n counts bytes, two per sample, so a full 13824-byte chunk adds 6912 samples. The count is
    // checked only between chunks, so the result can pass samples by up to one chunk.
    p.samples.insert(p.samples.end(), s, s + n / 2);
  }
  return p;
}
// A chunk's buffer made as the program starts, before any fault is set.
std::vector<char> faultFreeBuffer(kPlayBuffSize);
}  // namespace

TDecGfp* OpenForPlay(const std::string& mp3) {
  TDecGfp* rec = nullptr;
  if (Decoder().InitDecoder(&rec) != 0) return nullptr;
  const TCodecName in = Name(mp3), dummy = Name("99.99");
  return Decoder().InitDecoder2(&in, &dummy) == 0 ? rec : nullptr;
}

// With SIZE_MAX the sample count never stops the loop; only the end or a failure does.
Played PlayAll(const float* gains, std::uint8_t eqOn) { return PlayUpTo(SIZE_MAX, gains, eqOn); }

std::int32_t PlayOneChunk() {
  std::vector<char> buf(kPlayBuffSize);
  PlayerWaveHdr hdr{};
  hdr.lpData = buf.data();
  hdr.dwBufferLength = kPlayBuffSize;
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  return Decoder().PlayChunk(&hdr, kChunkLimit, &a, &b, nullptr, 0, &l, &r);
}

FaultedChunk PlayChunkRaw() {
  PlayerWaveHdr hdr{};
  hdr.lpData = faultFreeBuffer.data();
  hdr.dwBufferLength = kPlayBuffSize;
  std::uint8_t a = 1, b = 1, l = 0, r = 0;
  FaultedChunk c;
  // Cleared first, so Errno shows only what this call set.
  errno = 0;
  c.Result = Decoder().PlayChunk(&hdr, kChunkLimit, &a, &b, nullptr, 0, &l, &r);
  c.Errno = errno;
  return c;
}

void AppendChunk(std::vector<std::int16_t>& out, const FaultedChunk& c) {
  if (c.Result <= 0) return;
  const auto* s = reinterpret_cast<const std::int16_t*>(faultFreeBuffer.data());
  out.insert(out.end(), s, s + c.Result / 2);
}

FaultedChunk PlayChunkInto(std::vector<std::int16_t>& out) {
  const FaultedChunk c = PlayChunkRaw();
  AppendChunk(out, c);
  return c;
}

std::vector<std::int16_t> PlayFrames(std::size_t frames, int channels) {
  // Samples are interleaved, so 1000 stereo frames ask for 2000 samples.
  return PlayUpTo(frames * static_cast<std::size_t>(channels), nullptr, 0).samples;
}

std::string DecTmp(const std::string& name) {
  // Made on the first call and reused by every later one.
  static const std::string dir = KvMakeTempSubdir("codec-dec");
  return dir + "/" + name;
}

}  // namespace codectest
