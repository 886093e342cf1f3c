// Fuzzes the mixer's header reader: whatever the bytes and the claimed file size, it reads
// only the first 100, and what it accepts never overruns the mixer's eight-sample frames.
#include <algorithm>
#include <cstring>

#include "FuzzSeeds.h"
#include "MxrHeader.h"
#include "WavBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  // The first 8 bytes claim the file size; the rest is the file's head.
  std::uint64_t claimed = 0;
  std::memcpy(&claimed, data, 8);
  const std::uint8_t* head = data + 8;
  const std::size_t n = std::min<std::size_t>(size - 8, kMxrHeadBytes);
  const std::vector<std::uint8_t> copy(head, head + n);  // exact size: reads past it are caught
  const TMxrHdrRead r = ReadMxrHeader(copy.data(), copy.size(), claimed);
  if (!r.Ok) return 0;
  const TMxrFormat& f = r.Fmt;
  KvFuzzCheck(f.NumChn >= 1 && f.NumChn <= 8);
  KvFuzzCheck(f.BlockAlign >= 1 && f.BlockAlign <= 24 && f.BlockAlign % f.NumChn == 0);
  KvFuzzCheck(f.BlockAlign / f.NumChn == MxrSampleBytes(f.RdType));
  KvFuzzCheck(f.SampleRate != 0);
  KvFuzzCheck(f.HdrSize >= 44 && f.HdrSize <= kMxrHeadBytes);
  KvFuzzCheck(std::uint64_t{f.HdrSize} + r.DataSize <= claimed);
  KvFuzzCheck(r.DataSize % f.BlockAlign == 0);
  if (f.FormatTag == kWaveFormatExtensible) KvFuzzCheck(f.ExtChanArray[f.NumChn - 1].ChanEnum != 0);
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  using kvtest::WavSpec;
  std::vector<std::vector<std::uint8_t>> seeds;
  for (WavSpec s :
       {WavSpec::Pcm(1, 8), WavSpec::Pcm(2, 16), WavSpec::Extensible(8, 24), WavSpec::Extensible(3, 16, 0xB),
        WavSpec::Extensible(2, 32, 0x3, 44100, 24), WavSpec::Pcm(3, 16)}) {
    s.data.assign(std::size_t{64} * s.BlockAlign(), 0);
    const std::vector<std::uint8_t> file = kvtest::BuildWav(s);
    std::vector<std::uint8_t> seed(8);
    const std::uint64_t size = file.size();
    std::memcpy(seed.data(), &size, 8);
    seed.insert(seed.end(), file.begin(),
                file.begin() + static_cast<long>(std::min<std::size_t>(file.size(), 100)));
    seeds.push_back(seed);
  }
  return seeds;
}
