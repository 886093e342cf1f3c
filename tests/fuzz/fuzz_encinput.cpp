// Fuzzes the encoder's input walk: whatever the bytes, the layout it takes must lie inside them
// and name only what the encoder can read, and every rate a header holds has a nearest MP3 rate.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "EncoderInput.h"
#include "FuzzSeeds.h"
#include "WavBuilder.h"
#include "WaveLE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TWavReadAt readAt = [data, size](std::uint64_t pos, std::uint8_t* dst, std::size_t n) -> std::size_t {
    if (pos >= size) return 0;
    const std::size_t k = n < size - pos ? n : static_cast<std::size_t>(size - pos);
    std::memcpy(dst, data + pos, k);
    return k;
  };
  hormat2::WavLayout w;
  std::string why;
  if (size >= 28) {
    // Any rate a header can hold has a nearest MP3 rate.
    const int r = hormat2::NearestMp3Rate(wave::LoadLE32(data + 24));
    KvFuzzCheck(r >= 8000 && r <= 48000);
  }
  if (!hormat2::ReadWavLayout(size, readAt, w, why)) {
    KvFuzzCheck(!why.empty());
    return 0;
  }
  KvFuzzCheck(w.Channels >= 1 && w.Channels <= 18);
  KvFuzzCheck(w.Bits == 8 || w.Bits == 16 || w.Bits == 24);
  KvFuzzCheck(w.Rate > 0 && w.Rate <= INT_MAX);
  KvFuzzCheck(w.DataOffset <= size &&
              w.Frames * static_cast<std::uint64_t>(w.BlockAlign()) <= size - w.DataOffset);
  return 0;
}

std::vector<std::vector<std::uint8_t>> KvFuzzSeeds() {
  using namespace kvtest;
  std::vector<std::vector<std::uint8_t>> seeds;
  auto add = [&seeds](WavSpec s, std::size_t frames) {
    s.SetSamples(MakeRamp(frames, s.channels, s.ValidBits()));
    seeds.push_back(BuildWav(s));
  };
  for (std::uint16_t ch : {1, 2})
    for (std::uint16_t bits : {8, 16}) add(WavSpec::Pcm(ch, bits, 22050), 16);
  for (std::uint16_t ch : {1, 3, 6, 8, 18})
    for (std::uint16_t bits : {16, 24}) add(WavSpec::Extensible(ch, bits, 0, 96000), 6);
  add(WavSpec::Extensible(6, 24, 0x60F, 48000, 20), 6);
  add(WavSpec::Extensible(4, 16, 0x3), 6);  // a mask naming fewer channels than the header
  WavSpec s = WavSpec::Pcm(2, 16);
  s.sampleRate = 0x80000000u;
  add(s, 4);
  s = WavSpec::Pcm(1, 8, 11025);
  s.dataSizeField = 3000;
  s.chunksAfterFmt.push_back(WavChunk::ListInfo("odd"));
  s.chunksAfterFmt.back().pad = false;
  add(s, 5);
  s = WavSpec::Extensible(2, 16);
  s.fact = FactPlace::None;
  s.chunksBeforeData.push_back(WavChunk::Filler("JUNK", 70000));
  add(s, 3);
  // Regression rows (hex) for inputs that once failed go here.
  for (const char* hex : {"52494646"}) seeds.push_back(KvFuzzHex(hex));
  return seeds;
}
