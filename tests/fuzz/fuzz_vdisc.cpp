// Fuzzes the virtual CD drive's disc loading: the chunk walk of a track's WAV file and the
// TOC text beside a raw image. The first byte picks which one gets the rest. Whatever the
// bytes, the walk must end, and what either accepts must lie inside the file or the disc.
#include <sstream>
#include <string>
#include <vector>

#include "AspiVirtualDisc.h"
#include "FuzzSeeds.h"
#include "WavBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::istringstream in(rest);
  std::string error;
  if (data[0] % 2 == 0) {
    std::uint64_t offset = 0, bytes = 0;
    if (kvaspi::VdFindCdAudio(in, rest.size(), "track.wav", offset, bytes, error)) {
      KvFuzzCheck(offset >= 20 && offset <= rest.size() && bytes <= rest.size() - offset && bytes % 4 == 0);
    } else {
      KvFuzzCheck(!error.empty());
    }
    return 0;
  }
  // The lead-out: the next byte scales it so both small and large discs come up.
  const std::uint32_t leadOut = data[0] < 128 ? data[0] : 0xFFFFFFFFu / data[0];
  std::vector<kvaspi::DiscTrack> tracks;
  if (kvaspi::VdReadToc(in, "disc.toc", leadOut, tracks, error)) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      KvFuzzCheck(tracks[i].Start < leadOut);
      KvFuzzCheck(i == 0 || tracks[i].Start > tracks[i - 1].Start);
    }
  } else {
    KvFuzzCheck(!error.empty());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  auto withSelector = [](std::uint8_t selector, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out{selector};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  kvtest::WavSpec cd;
  cd.SetSamples(kvtest::MakeSine(600, 2, 44100, 16, 1000.0));
  seeds.push_back(withSelector(0, kvtest::BuildWav(cd)));
  kvtest::WavSpec mono = cd;
  mono.channels = 1;
  mono.SetSamples(kvtest::MakeRamp(300, 1, 16));
  seeds.push_back(withSelector(2, kvtest::BuildWav(mono)));
  const std::string toc = "# two audio tracks and a data track\naudio 0\naudio 1500  # second\ndata 9000\n";
  seeds.push_back(withSelector(101, std::vector<std::uint8_t>(toc.begin(), toc.end())));
  seeds.push_back(withSelector(200, std::vector<std::uint8_t>(toc.begin(), toc.end())));
  // Regression rows: a chunk size of 0xFFFFFFF7 or 0xFFFFFFF8 once wrapped the walk's step to
  // nothing and it never ended.
  seeds.push_back(KvFuzzHex("0052494646000000005741564566616B65f7ffffff"));
  seeds.push_back(KvFuzzHex("0052494646000000005741564566616B65f8ffffff"));
  return seeds;
}
