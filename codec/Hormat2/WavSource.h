// The wave file the encoder reads: its format chunk and where its sample data lies, found by a
// chunk walk that trusts nothing in the file. Widget-free plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hormat2 {

struct WavLayout {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;            // 8, 16 or 24 (container and valid bits alike)
  std::uint32_t Mask = 0;  // EXTENSIBLE channel mask, 0 for plain PCM
  std::uint64_t DataOffset = 0;
  std::uint64_t Frames = 0;  // whole frames the file really holds
  int BlockAlign() const { return Channels * Bits / 8; }
};

// Reads the layout from the first bytes of a file of fileSize bytes (read through readAt, which
// returns the bytes it got). False with a reason when the file is not one the encoder can take.
using ReadAtFn = std::size_t (*)(void* ctx, void* dst, std::size_t n, std::uint64_t at);
bool ParseWavLayout(ReadAtFn readAt, void* ctx, std::uint64_t fileSize, WavLayout& out, std::string& why);

}  // namespace hormat2
