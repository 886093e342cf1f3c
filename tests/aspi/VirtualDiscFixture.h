// Disc images for the virtual drive, built in code: tracks of noise-like audio (no two
// sectors alike, so an overlap can only be found where it really is), as a folder of WAV
// files or a raw image with its TOC text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

constexpr std::size_t kCdSectorBytes = 2352;

struct CdTrackSpec {
  std::size_t Sectors = 0;
  bool Audio = true;
};

// Audio bytes of a track: a 32-bit generator seeded by Seed.
std::vector<std::uint8_t> CdNoise(std::size_t Bytes, std::uint32_t Seed);

// Track01.wav, Track02.wav ... in Folder (created); returns each track's data bytes.
std::vector<std::vector<std::uint8_t>> WriteCdFolder(const std::string& Folder,
                                                     const std::vector<std::size_t>& SectorsPerTrack);

// Folder/disc.bin with disc.toc beside it; returns the path of the image.
std::string WriteCdImage(const std::string& Folder, const std::vector<CdTrackSpec>& Tracks,
                         std::vector<std::uint8_t>* Image = nullptr);

}  // namespace kvtest
