// The samples of a wave file a benchmark made or was given, for its output check.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "WaveChunkWalk.h"

// The bytes of a wave file's data chunk, as far as the file holds them (and its channels and
// container bits in Channels and Bits when given); empty when the file cannot be read or is
// no wave file.
inline std::vector<std::uint8_t> KvBenchWavData(const std::string& Path, int* Channels = nullptr,
                                                int* Bits = nullptr) {
  std::ifstream in(Path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> file(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()))) file.clear();
  const TWavHdrWalk w = WalkWavHeader(file.data(), file.size());
  if (!w.Accepted()) return {};
  if (Channels != nullptr) *Channels = w.Hdr.NumChannels;
  if (Bits != nullptr) *Bits = w.Hdr.BitsSample;
  const auto* from = file.data() + w.Hdr.HdrSize;
  return {from, from + w.Hdr.DataSize};
}
