// Building virtual discs for tests.
#include "VirtualDiscFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "WavBuilder.h"

namespace kvtest {

// Fills Bytes bytes from a xorshift generator, so the same Seed always gives the same bytes and a
// test can rebuild a track's expected content.
std::vector<std::uint8_t> CdNoise(std::size_t Bytes, std::uint32_t Seed) {
  std::vector<std::uint8_t> out(Bytes);
  // For Seed 0 the state starts at 12345 rather than at 0, where xorshift would stay for good.
  std::uint32_t x = Seed * 2654435761u + 12345u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Each byte is bits 11 to 18 of the state after one step.
    b = static_cast<std::uint8_t>(x >> 11);
  }
  return out;
}

std::vector<std::vector<std::uint8_t>> WriteCdFolder(const std::string& Folder,
                                                     const std::vector<std::size_t>& SectorsPerTrack) {
  std::filesystem::create_directories(Folder);
  std::vector<std::vector<std::uint8_t>> tracks;
  for (std::size_t i = 0; i < SectorsPerTrack.size(); ++i) {
    WavSpec spec = WavSpec::Pcm(2, 16);
    // Track i+1 is seeded with i+1, so no two tracks share content.
    spec.data = CdNoise(SectorsPerTrack[i] * kCdSectorBytes, static_cast<std::uint32_t>(i + 1));
    char name[32];
    std::snprintf(name, sizeof name, "/Track%02zu.wav", i + 1);
    WriteFile(Folder + name, BuildWav(spec));
    tracks.push_back(spec.data);
  }
  return tracks;
}

std::string WriteCdImage(const std::string& Folder, const std::vector<CdTrackSpec>& Tracks,
                         std::vector<std::uint8_t>* Image) {
  std::filesystem::create_directories(Folder);
  std::vector<std::uint8_t> bytes;
  std::ofstream toc(Folder + "/disc.toc");
  toc << "# kind first-LBA\n";
  for (std::size_t i = 0; i < Tracks.size(); ++i) {
    // Each track's first sector is the count of sectors before it: tracks of 20 and 15 sectors
    // give lines "audio 0" and "data 20".
    toc << (Tracks[i].Audio ? "audio " : "data ") << bytes.size() / kCdSectorBytes << "\n";
    const auto t = CdNoise(Tracks[i].Sectors * kCdSectorBytes, static_cast<std::uint32_t>(100 + i));
    bytes.insert(bytes.end(), t.begin(), t.end());
  }
  WriteFile(Folder + "/disc.bin", bytes);
  if (Image) *Image = bytes;
  return Folder + "/disc.bin";
}

}  // namespace kvtest
