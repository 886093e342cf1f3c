// Fuzzes the null audio device's input file reader (the file WAVEAUDIO_INPUT names) on any bytes
// handed over as a file (a memfd): what it accepts must be a layout the devices take, with data
// of whole frames from inside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "WavBuilder.h"
#include "WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("fuzz.wav", MFD_CLOEXEC);
  KvFuzzCheck(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t w = write(fd, data + done, size - done);
    KvFuzzCheck(w > 0);
    done += static_cast<std::size_t>(w);
  }
  kvaudio::StreamFormat format;
  std::vector<std::uint8_t> pcm;
  if (kvaudio::ReadWavFile("/proc/self/fd/" + std::to_string(fd), format, pcm)) {
    KvFuzzCheck(kvaudio::IsSupportedLayout(format.layout) && format.rate > 0);
    KvFuzzCheck(format.BlockAlign() > 0 && pcm.size() % static_cast<std::size_t>(format.BlockAlign()) == 0);
    KvFuzzCheck(pcm.size() + 44 <= size);
  }
  close(fd);
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  struct Layout {
    std::uint16_t tag, channels, bits;
    std::uint32_t rate;
  };
  const Layout layouts[] = {{1, 1, 8, 8000}, {1, 2, 16, 44100}, {0xFFFE, 6, 24, 48000}, {0xFFFE, 8, 16, 96000}};
  for (const Layout& l : layouts) {
    kvtest::WavSpec spec;
    spec.formatTag = l.tag;
    spec.channels = l.channels;
    spec.bits = l.bits;
    spec.sampleRate = l.rate;
    spec.SetSamples(kvtest::MakeRamp(64, l.channels, l.bits));
    seeds.push_back(kvtest::BuildWav(spec));
  }
  // A data chunk that claims more than the file holds, and one behind an odd-sized chunk.
  std::vector<std::uint8_t> lying = seeds[1];
  kvtest::PutLe32(lying, 40, 0x7FFFFFF0u);
  seeds.push_back(lying);
  kvtest::WavSpec padded;
  padded.chunksAfterFmt.push_back(kvtest::WavChunk{"LIST", {1, 2, 3}});
  padded.SetSamples(kvtest::MakeRamp(16, 2, 16));
  seeds.push_back(kvtest::BuildWav(padded));
  return seeds;
}
